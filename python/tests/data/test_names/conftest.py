import inspect

import pytest

# pytest collects the self-tests alone: the package's modules are no test
# modules, and the classes the tests import are no test classes.
collect_ignore = ["osprey"]


def pytest_pycollect_makeitem(
    collector: pytest.Module | pytest.Class, obj: object
) -> list[pytest.Item] | None:
    if isinstance(collector, pytest.Module) and inspect.isclass(obj):
        if obj.__module__ != collector.obj.__name__:
            return []
    return None
