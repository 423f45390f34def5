"""A model of the program's dice, written from the rules of the game and independently of the
program: its generator, the fumble tables of the to-hit roll, and how to steer the generator
onto chosen faces. The tests compare the program against it; scripts/screenshots.py steers a
session onto the README's fumble with it."""

from program_texts import GENERATOR

MASK = 0xFFFFFFFF
MULTIPLIER = GENERATOR["multiplier"]
INCREMENT = GENERATOR["increment"]
SHIFT = GENERATOR["shift"]
DRAW_MASK = GENERATOR["mask"]


class Generator:
    def __init__(self, seed):
        self.state = seed & MASK

    def die(self, sides):
        self.state = (self.state * MULTIPLIER + INCREMENT) & MASK
        return ((self.state >> SHIFT) & DRAW_MASK) % sides + 1


def advance(state, steps):
    """The generator's state `steps` draws after `state`: the step is an affine map, and so
    is any power of it."""
    mul, add = 1, 0
    power_mul, power_add = MULTIPLIER, INCREMENT
    while steps:
        if steps & 1:
            mul, add = (mul * power_mul) & MASK, (add * power_mul + power_add) & MASK
        power_mul, power_add = (power_mul * power_mul) & MASK, (power_add * (power_mul + 1)) & MASK
        steps >>= 1
    return (state * mul + add) & MASK


def faces_from(state, dice):
    """The faces of `dice` (a list of numbers of sides) drawn one after another from `state`."""
    generator = Generator(state)
    return [generator.die(sides) for sides in dice]


def between(low, high):
    return range(low, high + 1)


def shows(state, wanted):
    """Whether the next dice drawn from `state` show the faces `wanted`, a list of (sides,
    faces allowed)."""
    faces = faces_from(state, [sides for sides, _ in wanted])
    return all(face in allowed for face, (_, allowed) in zip(faces, wanted))


def steps_to(state, wanted, most=50_000_000):
    """The fewest draws from `state` after which the next dice show the faces `wanted`: how a
    session steers the program onto a roll, by rolling a pool of that many dice first."""
    for steps in range(most):
        if shows(state, wanted):
            return steps
        state = advance(state, 1)
    raise RuntimeError(f"no run of faces {wanted} in {most} draws")


# --- the fumble tables ------------------------------------------------------------------------

def multiplier(dice):
    roll = dice.die(20)
    damage = 2 if roll <= 15 else 3 if roll <= 17 else 4 if roll <= 19 else 5
    return f"Damage Done Is {damage} Times Rolled\n"


def energy_projectile(fnum, dice):
    if fnum <= 5:
        return f"Weapon Misfires \nLose {dice.die(8)} Melee Actions Next Turn\n"
    if fnum <= 10:
        snum = dice.die(10)
        target = (
            "Hit a Wandering Computer Salesmen\n" if snum <= 3
            else "Hit Yourself\n" if snum <= 5
            else "Hit a Nearby Tree\n" if snum <= 7
            else "Hit A Bird Flying Overhead\n"
        )
        return "Shot Was Deflected\n" + target
    if fnum <= 14:
        return "Weapon Jams\nIt CANNOT Be Used\n"
    if fnum <= 17:
        return "Shoot a Party Member\nThis is a Critical Hit\n" + multiplier(dice)
    if fnum <= 19:
        return "Shoot an Innocent\nThis is a Critical Hit\n" + multiplier(dice)
    return "E-Clip Explodes\nEverything in 3 foot radius takes damage\n equal to ammo left in E-Clip"


def melee(fnum, dice):
    if fnum <= 5:
        return f"Weapon is Thrown, Take {dice.die(4)} Actions to Retrieve It\n"
    if fnum <= 10:
        total = dice.die(4) + dice.die(4)
        return f"Weapon is Thrown, Take {total} Action(s) to Retrieve It\n"
    if fnum <= 14:
        return f"Weapon is Imbedded.  It Will Take {dice.die(6)} Action(s) to Free It\n"
    if fnum <= 19:
        actions = dice.die(10)
        victim = "You Hit a Party Member.  " if fnum <= 17 else "Hit an Innocent Bystander/Creature.  "
        return (victim + "This is a Critical Hit.\n" + multiplier(dice)
                + f"Take {actions} Action(s) to Retrieve Your Weapon\n")
    return ("Weapon is Shattered.  Indestructible Items Will Vanish \n"
            "From The Wielders Possession.\n")
