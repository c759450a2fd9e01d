export interface Dog {
  kind: "dog";
}
