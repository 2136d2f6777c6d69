#!/usr/bin/python3
"""Floods the running app with intents, each a settings change, as fast as
it answers them, until killed or COUNT calls are made (0: no end).

    bench/flood-intents.py [COUNT]

Used by scripts/bench-hud-road.sh --flood to time the volume key while the
app is busy writing settings.
"""
import sys

import dbus

count = int(sys.argv[1]) if len(sys.argv) > 1 else 0
intents = dbus.Interface(dbus.SessionBus().get_object("com.plovix.Orvane", "/com/plovix/Orvane"),
                         "com.plovix.Orvane.Intents")
n = 0
while count == 0 or n < count:
    on = (n // 2) % 2 == 0
    if n % 2:
        intents.EnableNowPlaying(on)
    else:
        intents.EnableKeyboardBrightness(on)
    n += 1
