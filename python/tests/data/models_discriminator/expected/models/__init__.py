from .bike import Bike
from .car import Car
from .cat import Cat
from .dog import Dog
from .pet import Pet
from .vehicle import Vehicle

__all__ = [
    "Bike",
    "Car",
    "Cat",
    "Dog",
    "Pet",
    "Vehicle",
]
