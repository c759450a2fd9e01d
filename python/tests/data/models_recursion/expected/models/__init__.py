from .base import Base
from .wrapper import Wrapper
from .a import A
from .aaa import Aaa
from .b import B
from .chain import Chain
from .color import Color
from .dict_ import Dict
from .forest import Forest
from .leaf import Leaf
from .node import Node
from .page import Page
from .thread import Thread
from .tree import Tree
from .wrapped import Wrapped

A.model_rebuild()
Aaa.model_rebuild()
B.model_rebuild()
Base.model_rebuild()
Node.model_rebuild()
Wrapper.model_rebuild()

__all__ = [
    "A",
    "Aaa",
    "B",
    "Base",
    "Chain",
    "Color",
    "Dict",
    "Forest",
    "Leaf",
    "Node",
    "Page",
    "Thread",
    "Tree",
    "Wrapped",
    "Wrapper",
]
