"""The program's fixed texts, its generator's constants and the screenshots' first second, as
tools/shared/program_texts.json holds them for every test and tool."""

import json
import os

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "program_texts.json")

with open(DATA, encoding="utf-8") as _file:
    _data = json.load(_file)

_texts = _data["texts"]
PAUSE = _texts["pause"]
CLEAR = _texts["clear"]
NOTICE = _texts["notice"]
BANNER = _texts["banner"]
MENU = _texts["menu"]
ANOTHER = _texts["another"]
BONUS_QUESTION = _texts["bonus_question"]
WEAPON_QUESTION = _texts["weapon_question"]
FUMBLED = _texts["fumbled"]
HOW_MANY = _texts["how_many"]
START_SCREENS = NOTICE + PAUSE + CLEAR + BANNER + PAUSE

GENERATOR = _data["generator"]
# The web page's clock is looked for from here on, for a second that fumbles.
FIRST_SCREENSHOT_SECOND = _data["screenshots"]["first_second"]
