'''UPower's dbusmock template with a keyboard backlight.

Parameters besides the upower template's own: "max_brightness" (steps above
off) and "brightness" (the step it starts at). SetBrightness announces the new
step with BrightnessChanged and BrightnessChangedWithSource, as upowerd does.
'''

from dbusmock import mockobject
from dbusmock.templates import upower
from dbusmock.templates.upower import *  # noqa: F401,F403 the bus name, main object and mock methods

KBD_PATH = '/org/freedesktop/UPower/KbdBacklight'
KBD_IFACE = 'org.freedesktop.UPower.KbdBacklight'


def load(mock, parameters):
    upower.load(mock, parameters)
    mock.AddObject(KBD_PATH, KBD_IFACE, {}, [])
    kbd = mockobject.objects[KBD_PATH]
    kbd.max_brightness = parameters.get('max_brightness', 3)
    kbd.brightness = parameters.get('brightness', 1)
    kbd.AddMethods(KBD_IFACE, [
        ('GetMaxBrightness', '', 'i', 'ret = self.max_brightness'),
        ('GetBrightness', '', 'i', 'ret = self.brightness'),
        ('SetBrightness', 'i', '',
         'self.brightness = args[0]; '
         f'self.EmitSignal("{KBD_IFACE}", "BrightnessChanged", "i", [args[0]]); '
         f'self.EmitSignal("{KBD_IFACE}", "BrightnessChangedWithSource", "is", [args[0], "external"])'),
    ])
