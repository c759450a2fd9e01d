// Compile-time signature checks; validated by tsc --noEmit.
import type { PetsApi } from "../src/api/pets.ts";
import type { StoreItemsApi } from "../src/api/store-items.ts";
import type { DefaultApi } from "../src/api/default.ts";

function _assert_pets(api: PetsApi): void {
  const _listPets: typeof api.listPets = api.listPets;
  const _getPet: typeof api.getPet = api.getPet;
}

function _assert_store_items(api: StoreItemsApi): void {
  const _listItems: typeof api.listItems = api.listItems;
}

function _assert_default(api: DefaultApi): void {
  const _ping: typeof api.ping = api.ping;
}
