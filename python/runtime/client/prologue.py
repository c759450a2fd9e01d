from __future__ import annotations

import asyncio
import datetime
import email.utils
import random
from typing import Any, Collection, Mapping, Self

import httpx

from ._auth import ApiKeyAuth, BasicAuth, BearerAuth
from ._errors import ApiError, MissingBaseUrlError
from ._serde import decode, query_pairs, wire_text
