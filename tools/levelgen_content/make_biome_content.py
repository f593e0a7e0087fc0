#!/usr/bin/env python3
# Writes the level generation content of the biomes dungeon, sewers, palace and crypts: the
# corridor prefabs and their underlays (the torches on their walls and the biome's ambience), the
# open rooms with their braziers, the layouts (the biomes that have them) and the prefab
# key-value cache res/prefabkvcache.xml that agrees with every prefab file. Run from the root:
#   python3 tools/levelgen_content/make_biome_content.py
# Corridor pieces are 10 x 10 cells of 60 units. At angle 0 a piece opens towards -x (cap),
# -x and +x (straight), -x, +x and +y (tcross), every side (xcross), -x and +y (turn); the
# macro generator turns each piece about its centre to face its neighbours.
import math
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RES = os.path.join(ROOT, "res")
CELL = 60
WALL_OF_DEFAULT = "actors/walls/stone-wall.xml"
TILE = 10
TORCH = "actors/props/torch.xml"
BRAZIER = "actors/props/brazier.xml"
EXIT = "actors/interactive/level-exit.xml"
FOUNTAIN = "actors/interactive/healing-fountain.xml"
RED_GATE = "actors/interactive/gate-catacomb-locked-red.xml"

# Per biome: its floor tile, its wall actor type, the width of a corridor's opening in cells,
# the colour of its torches and braziers, and how its comments name it (the ambient colour of its
# generated levels is the biome file's "ambient_light"; each layout keeps its own).
BIOMES = {
    "dungeon": {"floor": "dungeon-flagstones", "wall": "actors/walls/stone-wall.xml", "opening": 4,
                "light": (1.0, 0.68, 0.38), "words": "dungeon"},
    "sewers": {"floor": "sewer-stones", "wall": "actors/walls/sewer-wall.xml", "opening": 2,
               "light": (0.62, 0.95, 0.62), "words": "sewer"},
    "palace": {"floor": "palace-tiles", "wall": "actors/walls/palace-wall.xml", "opening": 6,
               "light": (1.0, 0.88, 0.62), "words": "palace"},
    "crypts": {"floor": "crypt-slabs", "wall": "actors/walls/crypt-wall.xml", "opening": 4,
               "light": (0.62, 0.72, 1.0), "words": "crypts"},
}

# A wall torch: its light stands this far out from the wall and this high (up is negative z).
TORCH_LIGHT = {"out": 18, "z": -75, "radius": 260, "intensity": 1.0}
# A brazier: a fire bowl on the floor.
BRAZIER_LIGHT = {"z": -50, "radius": 280, "intensity": 1.1}

# The torches of each corridor piece at angle 0: (x, y) on the inner face of a wall and the
# angle (degrees) the torch faces, into the piece. They hang where every biome's piece has wall
# (the openings are at most six cells wide, in the middle of a side).
TORCHES = {
    "straight": [(300, 60, 90), (300, 540, 270)],
    "cap": [(360, 60, 90), (360, 540, 270)],
    "tcross": [(150, 60, 90), (450, 60, 90)],
    "xcross": [(90, 60, 90), (510, 540, 270)],
    "turn": [(300, 60, 90), (540, 300, 180)],
}

# Open sides at angle 0: W = -x, E = +x, S = -y, N = +y.
PIECES = {
    "straight": "WE",
    "cap": "W",
    "tcross": "WEN",
    "xcross": "WENS",
    "turn": "WN",
}


class Prefab:
    def __init__(self, name, width, height, comment):
        self.name = name
        self.width = width
        self.height = height
        self.comment = comment
        self.key_values = []  # (attribute, value) in order
        self.cells = []  # (x, y, type)
        self.markers = []  # attribute lists
        self.actors = []
        self.lights = []
        self.sounds = []  # (comment, attribute list)
        self.wall = WALL_OF_DEFAULT

    def floor(self, tile, x0=0, y0=0, x1=None, y1=None):
        x1 = self.width if x1 is None else x1
        y1 = self.height if y1 is None else y1
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.cells.append((x, y, tile))

    def actor(self, actor_type, x, y, angle=0):
        attrs = [("type", actor_type), ("x", fmt(x)), ("y", fmt(y)), ("z", "0")]
        if angle:
            attrs.append(("angle_z", fmt(angle)))
        self.actors.append(attrs)

    def wall_cell(self, i, j):
        self.actor(self.wall, (i + 0.5) * CELL, (j + 0.5) * CELL)

    def light(self, light_id, x, y, z, colour, radius, intensity):
        r, g, b = colour
        self.lights.append([("id", light_id), ("x", fmt(x)), ("y", fmt(y)), ("z", fmt(z)), ("type", "POINT"),
                            ("radius", fmt(radius)), ("color_r", fmt(r)), ("color_g", fmt(g)), ("color_b", fmt(b)),
                            ("intensity", fmt(intensity))])

    def torch(self, biome, x, y, facing):
        """A wall torch on the wall face at (x, y) facing into the room, and its light."""
        self.actor(TORCH, x, y, facing)
        a = math.radians(facing)
        out = TORCH_LIGHT["out"]
        self.light("torch_light", x + out * math.cos(a), y + out * math.sin(a), TORCH_LIGHT["z"],
                   BIOMES[biome]["light"], TORCH_LIGHT["radius"], TORCH_LIGHT["intensity"])

    def brazier(self, biome, x, y):
        """A fire bowl standing at (x, y), and its light."""
        self.actor(BRAZIER, x, y)
        self.light("brazier_light", x, y, BRAZIER_LIGHT["z"], BIOMES[biome]["light"], BRAZIER_LIGHT["radius"],
                   BRAZIER_LIGHT["intensity"])

    def marker(self, marker_id, x, y, extra=()):
        self.markers.append([("id", marker_id), ("x", fmt(x)), ("y", fmt(y)), ("z", "0")] + list(extra))

    def detailing(self, x, y, radius=60):
        self.marker("detailing", x, y, [("collider_type", "CYLINDER"), ("radius", str(radius)), ("height", "40")])

    def text(self):
        out = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>", "<!-- %s -->" % self.comment]
        puid = 1
        sections = []
        for array, nodes in (("MARKER", self.markers), ("LIGHT", self.lights), ("ACTOR", self.actors)):
            if not nodes:
                continue
            lines = ['<array id="%s">' % array]
            for attrs in nodes:
                lines.append(" <node puid=\"%d\" %s />" % (puid, attributes(attrs)))
                puid += 1
            lines.append("</array>")
            sections.append(lines)
        for comment, attrs in self.sounds:
            sections.append(["<!-- %s -->" % comment, '<array id="SOUND_SOURCE">',
                             " <node puid=\"%d\" %s />" % (puid, attributes(attrs)), "</array>"])
            puid += 1
        out.append('<array id="INFO">')
        out.append(' <node id="cells_width" value="%d" />' % self.width)
        out.append(' <node id="cells_height" value="%d" />' % self.height)
        out.append(' <node id="name" value="%s" />' % self.name)
        out.append(' <node id="next_puid" value="%d" />' % puid)
        out.append(" <node id=\"key_values\"%s />" % ("".join(" %s=\"%s\"" % kv for kv in self.key_values)))
        out.append("</array>")
        if self.cells:
            out.append("")
            out.append('<array id="CELLS">')
            for x, y, tile in self.cells:
                out.append(' <node x="%d" y="%d" type="%s" />' % (x, y, tile))
            out.append("</array>")
        for lines in sections:
            out.append("")
            out.extend(lines)
        out.append("</root>")
        return "\n".join(out) + "\n"


def fmt(value):
    value = float(value)
    return str(int(value)) if value == int(value) else "%g" % value


def attributes(attrs):
    return " ".join('%s="%s"' % (k, v) for k, v in attrs)


def opening_range(width):
    first = (TILE - width) // 2
    return range(first, first + width)


def corridor_piece(biome, piece, name, comment):
    """A 10 x 10 room with walls round it and an opening on each open side."""
    config = BIOMES[biome]
    p = Prefab(name, TILE, TILE, comment)
    p.wall = config["wall"]
    p.key_values.append(("key.STRING.type", piece))
    p.floor(config["floor"])
    sides = PIECES[piece]
    gap = opening_range(config["opening"])
    for i in range(TILE):
        for j in range(TILE):
            on_w, on_e, on_s, on_n = i == 0, i == TILE - 1, j == 0, j == TILE - 1
            if not (on_w or on_e or on_s or on_n):
                continue
            corner = (on_w or on_e) and (on_s or on_n)
            opened = not corner and (
                (on_w and "W" in sides and j in gap) or (on_e and "E" in sides and j in gap)
                or (on_s and "S" in sides and i in gap) or (on_n and "N" in sides and i in gap))
            if not opened:
                p.wall_cell(i, j)
    return p


def plain_piece(biome, piece):
    p = corridor_piece(biome, piece, "10x10-%s" % piece, "A %s corridor piece of the %s." % (piece, BIOMES[biome]["words"]))
    p.detailing(150, 450)
    p.detailing(450, 150)
    p.marker("enemy_location", 390, 390)
    if piece in ("cap", "xcross"):
        p.marker("treasure", 180, 300)
    return p


def player_markers(p, crypt):
    extra = [("key.BOOLEAN.crypt", "1")] if crypt else []
    for index, (x, y) in enumerate(((270, 270), (330, 270), (270, 330), (330, 330))):
        p.marker("player_marker_%d" % index, x, y, extra)


def stairs_piece(biome, piece):
    p = corridor_piece(biome, piece, "10x10-%s-stairs" % piece,
                       "Where the players come down the stairs: a %s piece with their start markers." % piece)
    p.key_values.append(("key.INTEGER.max_per_stage", "1"))
    player_markers(p, False)
    p.detailing(450, 450)
    return p


def graves_piece(biome, piece):
    p = corridor_piece(biome, piece, "10x10-%s-graves" % piece,
                       "The graves the players rise from on a crypt start: a %s piece with their start markers." % piece)
    p.key_values.append(("key.INTEGER.max_per_stage", "1"))
    player_markers(p, True)
    p.detailing(450, 450)
    return p


def exit_piece(biome, piece):
    p = corridor_piece(biome, piece, "10x10-%s-exit" % piece,
                       "The way out of the level: a %s piece with the exit in its middle." % piece)
    p.key_values.append(("key.INTEGER.max_per_stage", "1"))
    p.actor(EXIT, 300, 300)
    p.marker("enemy_location", 420, 180)
    p.detailing(150, 450)
    return p


def red_door_piece(biome, piece):
    p = corridor_piece(biome, piece, "10x10-%s-red-door" % piece,
                       "A %s piece barred by the red gate on its -x opening." % piece)
    p.key_values.append(("key.INTEGER.max_per_stage", "1"))
    p.actor(RED_GATE, 1.5 * CELL, 300, 90)
    p.marker("enemy_location", 390, 390)
    p.detailing(450, 150)
    return p


# The crypts' ossuaries: corridor pieces with a treasure spot against a closed wall (a perk's
# skeleton while the level still asks for one, loot otherwise). Only dead ends and crossings carry
# treasure otherwise, and a crypt level's few dead ends go to its stairs, exit and healing first,
# so a level that asks for two perks had nowhere to put them. At most two of each per level.
OSSUARY_TREASURE = {"straight": (300, 150), "turn": (420, 180), "tcross": (300, 150)}


def ossuary_piece(biome, piece):
    p = corridor_piece(biome, piece, "10x10-%s-ossuary" % piece,
                       "A %s piece of the %s with a treasure against its closed wall." % (piece, BIOMES[biome]["words"]))
    p.key_values.append(("key.INTEGER.max_per_stage", "2"))
    x, y = OSSUARY_TREASURE[piece]
    p.marker("treasure", x, y)
    p.marker("enemy_location", 390, 420)
    p.detailing(150, 450)
    return p


def healing_piece(biome):
    p = corridor_piece(biome, "cap", "10x10-cap-healing", "A dead end with a healing fountain.")
    p.key_values.append(("key.INTEGER.max_per_stage", "1"))
    p.actor(FOUNTAIN, 390, 300)
    p.detailing(150, 450)
    return p


# The boss's own enemy location in a boss room: a wide spot the boss is placed on.
BOSS_SPOT = [("collider_type", "CYLINDER"), ("radius", "110"), ("height", "40"), ("key.STRING.location_hint", "BOSS")]


def boss_piece(biome):
    p = corridor_piece(biome, "cap", "10x10-cap-boss", "The boss's den at a dead end, for boss levels made without a layout.")
    p.key_values += [("key.STRING.prefab_class", "BOSS"), ("key.INTEGER.max_per_stage", "1"),
                     ("key.INTEGER.min_diff_level", "2")]
    for i, j in ((3, 2), (6, 2), (3, 7), (6, 7)):
        p.wall_cell(i, j)
    p.marker("enemy_location", 390, 300, BOSS_SPOT)
    p.marker("enemy_location", 450, 240)
    p.marker("enemy_location", 450, 360)
    p.detailing(150, 150)
    return p


def healing_room(biome):
    p = Prefab("5x5-healing", 5, 5, "A small room with a healing fountain, once per level.")
    p.key_values += [("key.STRING.prefab_class", "HEALING"), ("key.INTEGER.max_per_stage", "1")]
    p.floor(BIOMES[biome]["floor"])
    p.actor(FOUNTAIN, 150, 150)
    p.brazier(biome, 60, 240)
    p.brazier(biome, 240, 60)
    p.detailing(60, 60, 40)
    return p


def healing_corridor(biome, piece, x, y):
    """A corridor piece with a healing fountain beside its way through, for levels with more than one."""
    p = corridor_piece(biome, piece, "10x10-%s-healing" % piece, "A %s piece with a healing fountain by its wall." % piece)
    p.key_values.append(("key.INTEGER.max_per_stage", "1"))
    p.actor(FOUNTAIN, x, y)
    p.detailing(450, 450)
    return p


def healing_hall(biome):
    p = Prefab("6x6-healing", 6, 6, "A room with a healing fountain and two braziers, once per level.")
    p.key_values += [("key.STRING.prefab_class", "HEALING"), ("key.INTEGER.max_per_stage", "1")]
    p.floor(BIOMES[biome]["floor"])
    p.actor(FOUNTAIN, 180, 180)
    p.brazier(biome, 60, 300)
    p.brazier(biome, 300, 60)
    p.detailing(60, 60, 40)
    return p


def exit_room(biome, size):
    """An open room with a way out of the level and a treasure: a layout's further exits."""
    p = Prefab("%dx%d-exit" % (size, size), size, size,
               "A room with a further way out of the level, for levels that lead on to more than one.")
    p.key_values.append(("key.INTEGER.max_per_stage", "1"))
    p.floor(BIOMES[biome]["floor"])
    middle = size * CELL / 2
    p.actor(EXIT, middle, middle)
    p.brazier(biome, 30, 30)
    p.brazier(biome, size * CELL - 30, size * CELL - 30)
    p.marker("treasure", 60, size * CELL - 60)
    p.detailing(size * CELL - 60, 60, 40)
    return p


def boss_room(biome):
    p = Prefab("8x8-boss", 8, 8, "The boss's room: its floor replaces the ground under it.")
    p.key_values += [("key.STRING.prefab_class", "BOSS"), ("key.BOOLEAN.floor_overwrite", "1"),
                     ("key.INTEGER.max_per_stage", "1"), ("key.INTEGER.min_diff_level", "2")]
    p.floor(BIOMES[biome]["floor"])
    p.wall = BIOMES[biome]["wall"]
    for i, j in ((1, 1), (6, 1), (1, 6), (6, 6)):
        p.wall_cell(i, j)
    for x, y in ((150, 150), (330, 150), (150, 330), (330, 330)):
        p.brazier(biome, x, y)
    p.marker("enemy_location", 240, 240, BOSS_SPOT)
    p.marker("enemy_location", 240, 300)
    p.detailing(120, 240)
    return p


def pillars_room(biome):
    p = Prefab("6x6-pillars", 6, 6, "An open square with four pillars and a treasure in its middle.")
    p.floor(BIOMES[biome]["floor"])
    p.wall = BIOMES[biome]["wall"]
    for i, j in ((1, 1), (4, 1), (1, 4), (4, 4)):
        p.wall_cell(i, j)
    p.brazier(biome, 30, 30)
    p.brazier(biome, 330, 330)
    p.marker("treasure", 180, 180)
    p.marker("enemy_location", 180, 60)
    p.detailing(60, 180)
    p.detailing(300, 180)
    return p


def small_room(biome):
    p = Prefab("4x4-nook", 4, 4, "A small open corner with a few props and a guard.")
    p.floor(BIOMES[biome]["floor"])
    p.brazier(biome, 190, 50)
    p.marker("enemy_location", 120, 120)
    p.detailing(60, 60)
    p.detailing(180, 180)
    return p


def old_corridor(biome, piece):
    """The three-cell corridors: a floor three cells wide with no walls."""
    p = Prefab("3x3-%s" % piece, 3, 3, "A %s corridor piece of three cells." % ("straight" if piece == "straight" else "turn"))
    p.key_values.append(("key.STRING.type", piece))
    p.floor(BIOMES[biome]["floor"])
    p.detailing(90, 90, 30)
    return p


def underlay(biome, piece):
    p = Prefab("10x10-%s" % piece, TILE, TILE, "Laid under every %s piece: the torches on its walls." % piece)
    for x, y, facing in TORCHES[piece]:
        p.torch(biome, x, y, facing)
    p.sounds.append(("The biome's ambience, heard around the middle of the piece.",
                     [("id", "ambience"), ("x", "300"), ("y", "300"), ("z", "-40"),
                      ("sound_scape", "sound-scapes/%s.xml" % biome)]))
    return p


def prefabs_of(biome):
    out = []
    for piece in PIECES:
        out.append(plain_piece(biome, piece))
        out.append(stairs_piece(biome, piece))
        out.append(graves_piece(biome, piece))
        out.append(exit_piece(biome, piece))
    for piece in ("straight", "turn"):
        out.append(red_door_piece(biome, piece))
    out += [healing_piece(biome), boss_piece(biome), healing_room(biome), boss_room(biome), pillars_room(biome), small_room(biome)]
    out += [healing_corridor(biome, "straight", 300, 170), healing_corridor(biome, "turn", 420, 170), healing_hall(biome),
            exit_room(biome, 5), exit_room(biome, 6)]
    if biome == "dungeon":
        out += [old_corridor(biome, "straight"), old_corridor(biome, "turn")]
    if biome == "crypts":
        out += [ossuary_piece(biome, piece) for piece in ("straight", "turn", "tcross")]
    return out


# ---- Layouts: the INFO of each existing file is kept, everything after it is written anew. ----

def layout_objects(name, width, height, biome, boss):
    """Cells, markers and actors of a walled hall of the size."""
    config = BIOMES[biome]
    cells = [(x, y, config["floor"]) for y in range(height) for x in range(width)]
    markers, actors = [], []

    def c(i):
        return (i + 0.5) * CELL

    markers.append([("id", "start"), ("x", fmt(c(3))), ("y", fmt(height * CELL / 2)), ("z", "0")])
    mid = height * CELL / 2
    for index, (dx, dy) in enumerate(((0, -30), (0, 30), (60, -30), (60, 30))):
        markers.append([("id", "player_marker_%d" % index), ("x", fmt(c(2) + dx)), ("y", fmt(mid + dy)), ("z", "0")])
        markers.append([("id", "player_marker_%d" % index), ("x", fmt(c(2) + dx)), ("y", fmt(mid + dy + 180)),
                        ("z", "0"), ("key.BOOLEAN.crypt", "1")])
    # Prefab locations: an open room of 8 in the middle (the boss's on a boss layout), rooms of
    # 5 and 6 towards the far end.
    big = [("id", "prefab_location"), ("x", fmt(width * CELL / 2)), ("y", fmt(mid)), ("z", "0"), ("key.INTEGER.size", "8")]
    if boss:
        big.append(("key.STRING.required_prefab_class", "BOSS"))
    markers.append(big)
    markers.append([("id", "prefab_location"), ("x", fmt((width - 8) * CELL + 30)), ("y", fmt(5 * CELL + 30)),
                    ("z", "0"), ("key.INTEGER.size", "5")])
    markers.append([("id", "prefab_location"), ("x", fmt((width - 8) * CELL)), ("y", fmt((height - 6) * CELL)),
                    ("z", "0"), ("key.INTEGER.size", "6")])
    markers.append([("id", "treasure"), ("x", fmt(c(width // 4))), ("y", fmt(c(2))), ("z", "0")])
    markers.append([("id", "treasure"), ("x", fmt(c(width // 4))), ("y", fmt(c(height - 3))), ("z", "0")])
    for fx, fy in ((0.3, 0.25), (0.3, 0.75), (0.7, 0.5)):
        markers.append([("id", "detailing"), ("x", fmt(c(int(width * fx)))), ("y", fmt(c(int(height * fy)))), ("z", "0"),
                        ("collider_type", "CYLINDER"), ("radius", "120"), ("height", "40")])
    for fx, fy in ((0.35, 0.5), (0.6, 0.2), (0.6, 0.8)):
        markers.append([("id", "enemy_location"), ("x", fmt(c(int(width * fx)))), ("y", fmt(c(int(height * fy)))),
                        ("z", "0")])
    for i in range(width):
        for j in range(height):
            if i in (0, width - 1) or j in (0, height - 1):
                actors.append([("type", config["wall"]), ("x", fmt(c(i))), ("y", fmt(c(j))), ("z", "0")])
    actors.append([("type", EXIT), ("x", fmt(c(width - 3))), ("y", fmt(mid)), ("z", "0")])
    # Torches along the walls, one every eight cells, facing into the hall.
    hall = Prefab(name, width, height, "")
    far_x, far_y = (width - 1) * CELL, (height - 1) * CELL
    for i in range(4, width - 3, 8):
        hall.torch(biome, i * CELL, CELL, 90)
        hall.torch(biome, i * CELL, far_y, 270)
    for j in range(4, height - 3, 8):
        hall.torch(biome, CELL, j * CELL, 0)
        hall.torch(biome, far_x, j * CELL, 180)
    actors += hall.actors
    return cells, markers, actors, hall.lights



def write_layout(path, biome):
    text = open(path, encoding="iso-8859-1").read()
    head = text[: text.index("</array>", text.index('<array id="INFO">')) + len("</array>")]
    width = int(re.search(r'id="cells_width" value="(\d+)"', head).group(1))
    height = int(re.search(r'id="cells_height" value="(\d+)"', head).group(1))
    boss = bool(re.search(r'layout_class="(MINI_BOSS|BOSS)"', head))
    cells, markers, actors, lights = layout_objects(os.path.basename(path), width, height, biome, boss)
    puid = 1
    lines = []
    lines.append("")
    lines.append('<array id="CELLS">')
    lines += [' <node x="%d" y="%d" type="%s" />' % cell for cell in cells]
    lines.append("</array>")
    for array, nodes in (("MARKER", markers), ("LIGHT", lights), ("ACTOR", actors)):
        lines.append("")
        lines.append('<array id="%s">' % array)
        for attrs in nodes:
            lines.append(' <node puid="%d" %s />' % (puid, attributes(attrs)))
            puid += 1
        lines.append("</array>")
    head = re.sub(r'id="next_puid" value="\d+"', 'id="next_puid" value="%d"' % puid, head)
    with open(path, "w", encoding="iso-8859-1", newline="\n") as out:
        out.write(head + "\n" + "\n".join(lines) + "\n</root>\n")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="iso-8859-1", newline="\n") as out:
        out.write(text)


def cache_node(relative, text):
    info = text[text.index('<array id="INFO">'):]
    info = info[: info.index("</array>")]
    kv = re.search(r'<node id="key_values"([^/]*)/>', info).group(1).strip()
    cw = re.search(r'id="cells_width" value="(\d+)"', info).group(1)
    ch = re.search(r'id="cells_height" value="(\d+)"', info).group(1)
    return ' <node id="%s" %scw="%s" ch="%s" modtime="0" />' % (relative, kv + " " if kv else "", cw, ch)


def main():
    for biome in BIOMES:
        folder = os.path.join(RES, "stages", "biomes", biome)
        for prefab in prefabs_of(biome):
            write(os.path.join(folder, "prefabs", prefab.name + ".xml"), prefab.text())
        for piece in PIECES:
            write(os.path.join(folder, "underlay", "%dx%d-%s.xml" % (TILE, TILE, piece)), underlay(biome, piece).text())
        layouts = os.path.join(folder, "layouts")
        if not os.path.isdir(layouts):
            continue
        for name in sorted(os.listdir(layouts)):
            write_layout(os.path.join(layouts, name), biome)
    # The cache: every prefab file of every biome folder, in name order.
    nodes = []
    biomes_dir = os.path.join(RES, "stages", "biomes")
    for biome in sorted(os.listdir(biomes_dir)):
        prefabs = os.path.join(biomes_dir, biome, "prefabs")
        if not os.path.isdir(prefabs):
            continue
        for name in sorted(os.listdir(prefabs)):
            if name.endswith(".jpg"):
                continue
            relative = "stages/biomes/%s/prefabs/%s" % (biome, name)
            nodes.append(cache_node(relative, open(os.path.join(prefabs, name), encoding="iso-8859-1").read()))
    cache = ['<?xml version="1.0" encoding="iso-8859-1"?>', "<root>",
             "<!-- The prefab key-value cache: one node per prefab file of res/stages/biomes/(biome)/prefabs,",
             "     its key values, its cell size (cw, ch) and the file's modification time. -->",
             '<array id="KVARRAY">'] + nodes + ["</array>", "</root>"]
    write(os.path.join(RES, "prefabkvcache.xml"), "\n".join(cache) + "\n")


if __name__ == "__main__":
    main()
