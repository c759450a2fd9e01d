import inspect
from client.api.pets import PetsApi
from client.api.stores import StoresApi


def test_signature_get_pet() -> None:
    params = list(inspect.signature(PetsApi.get_pet).parameters)
    assert params == ["self", "pet_id", "b", "a"]


def test_signature_get_pet2() -> None:
    params = list(inspect.signature(StoresApi.get_pet).parameters)
    assert params == ["self", "id"]
