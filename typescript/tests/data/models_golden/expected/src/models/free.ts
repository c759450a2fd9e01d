export interface Free {
}
