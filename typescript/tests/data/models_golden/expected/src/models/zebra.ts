export interface Zebra {
  stripes?: number;
}
