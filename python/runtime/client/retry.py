IDEMPOTENT_METHODS = frozenset({"GET", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE"})
MAX_RETRY_DELAY = 30.0


def _backoff(base: float, attempt: int) -> float:
    """Full-jitter exponential backoff.

    The jitter keeps clients that saw one outage from retrying in lockstep.
    """
    return random.uniform(0.0, min(MAX_RETRY_DELAY, base * (2.0**attempt)))


def _retry_delay(response: httpx.Response, base: float, attempt: int) -> float:
    after = _retry_after_seconds(response.headers.get("Retry-After"))
    if after is None:
        return _backoff(base, attempt)
    return min(MAX_RETRY_DELAY, after)


def _retry_after_seconds(value: str | None) -> float | None:
    if value is None:
        return None
    value = value.strip()
    try:
        return max(0.0, float(int(value)))
    except ValueError:
        pass
    try:
        when = email.utils.parsedate_to_datetime(value)
    except (TypeError, ValueError):
        return None
    if when.tzinfo is None:
        when = when.replace(tzinfo=datetime.timezone.utc)
    now = datetime.datetime.now(datetime.timezone.utc)
    return max(0.0, (when - now).total_seconds())
