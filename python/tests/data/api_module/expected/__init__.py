from ._auth import ApiKeyAuth, BasicAuth, BearerAuth
from ._client import Client
from ._errors import ApiError, MissingBaseUrlError
from .models import (
    Pet,
    Toy,
)

__all__ = [
    "ApiError",
    "ApiKeyAuth",
    "BasicAuth",
    "BearerAuth",
    "Client",
    "MissingBaseUrlError",
    "Pet",
    "Toy",
]
