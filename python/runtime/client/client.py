class Client:
    def __init__(
        self,
        base_url: str | None = None,
        auth: BearerAuth | BasicAuth | ApiKeyAuth | None = None,
        timeout: float = 30.0,
        retries: int = 0,
        retry_methods: Collection[str] = IDEMPOTENT_METHODS,
        retry_backoff: float = 0.1,
        http_client: httpx.AsyncClient | None = None,
        default_headers: Mapping[str, str] | None = None,
    ) -> None:
        self._base_url = (base_url or DEFAULT_BASE_URL).rstrip("/")
        if not self._base_url:
            raise MissingBaseUrlError()
        self._auth = auth
        self._retries = retries
        self._retry_methods = frozenset(method.upper() for method in retry_methods)
        self._retry_backoff = retry_backoff
        self._default_headers = dict(default_headers or {})
        self._http = http_client if http_client is not None else httpx.AsyncClient(timeout=timeout)
        self._owns_http = http_client is None

    async def __aenter__(self) -> Self:
        return self

    async def __aexit__(self, *exc: object) -> None:
        if self._owns_http:
            await self._http.aclose()

    async def _request(
        self,
        method: str,
        path: str,
        *,
        params: Mapping[str, Any] | None = None,
        headers: Mapping[str, Any] | None = None,
        json_body: Any = None,
        null_body: bool = False,
        response_type: Any = None,
        none_if_empty: bool = False,
    ) -> Any:
        merged_headers: dict[str, str] = dict(self._default_headers)
        for name, value in (headers or {}).items():
            if value is not None:
                merged_headers[name] = wire_text(value)
        query: list[tuple[str, str]] = []
        for name, value in (params or {}).items():
            query.extend(query_pairs(name, value))
        if self._auth is not None:
            credentials: dict[str, object] = {}
            self._auth.apply(merged_headers, credentials)
            # A credential replaces a parameter of the same name.
            query = [pair for pair in query if pair[0] not in credentials]
            query.extend((name, str(value)) for name, value in credentials.items())

        # httpx replaces the query of a URL it is given parameters for: the
        # query the path writes goes first, as written, then the parameters.
        path, mark, written = path.partition("#")[0].partition("?")
        url = self._base_url + path
        pairs: tuple[tuple[str, str], ...] | None = tuple(query)
        if mark:
            url += "?" + "&".join(part for part in (written, str(httpx.QueryParams(pairs))) if part)
            pairs = None

        # httpx sends nothing for json=None: a body whose type admits null
        # goes as its JSON text, with the Content-Type httpx would give it
        # unless the call's headers or the HTTP client's name one already.
        content: bytes | None = None
        if null_body and json_body is None:
            content = b"null"
            named = any(name.lower() == "content-type" for name in merged_headers)
            if not named and "content-type" not in self._http.headers:
                merged_headers["Content-Type"] = "application/json"

        attempt = 0
        delay = 0.0
        while True:
            if delay > 0:
                # Sleeping here, before the send, keeps the wait outside the
                # next attempt's timeout.
                await asyncio.sleep(delay)
            try:
                response = await self._http.request(
                    method,
                    url,
                    params=pairs,
                    content=content,
                    json=json_body,
                    headers=merged_headers,
                )
            except httpx.TransportError:
                if not self._should_retry(method, None, attempt):
                    raise
                delay = _backoff(self._retry_backoff, attempt)
                attempt += 1
                continue
            if self._should_retry(method, response.status_code, attempt):
                delay = _retry_delay(response, self._retry_backoff, attempt)
                attempt += 1
                continue
            break

        if response.status_code >= 400:
            raise ApiError(
                response.status_code,
                _safe_json(response),
                dict(response.headers),
                response,
            )
        if response_type is None:
            return None
        # An operation that documents a success without content may answer
        # with no body at all.
        if none_if_empty and not response.content:
            return None
        return decode(response_type, response.content)

    def _should_retry(self, method: str, status: int | None, attempt: int) -> bool:
        """Whether to send the request again; status None means no response came.

        A 429 was refused before the server acted, so any method may be
        retried; a 5xx or a transport error may come after the server already
        committed the change, so only the retry methods are sent again.
        """
        if attempt >= self._retries:
            return False
        if status == 429:
            return True
        if status is not None and status < 500:
            return False
        return method.upper() in self._retry_methods
