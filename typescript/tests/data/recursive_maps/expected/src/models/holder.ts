export interface Holder {
  next?: Record<string, Holder>;
}
