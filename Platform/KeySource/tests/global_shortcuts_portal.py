'''The desktop portal's GlobalShortcuts interface, for python3-dbusmock.

A session is made and its shortcuts bound at once, as a portal does whose
user already said yes (or, with the parameter "refuse", as one whose user
cancelled its dialog). Each answer comes as the Response signal of a request
object named the way the portal names them, a moment after the call's reply.
The test presses a shortcut with the mock's EmitSignal: Activated and
Deactivated on the main object, with the session's path.
'''

import dbus
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
SYSTEM_BUS = False

REQUEST_IFACE = 'org.freedesktop.portal.Request'
SESSION_IFACE = 'org.freedesktop.portal.Session'


def load(mock, parameters):
    mock.refuse = bool(parameters.get('refuse', False))
    mock.sessions = {}
    mock.AddProperty(MAIN_IFACE, 'version', dbus.UInt32(1))


def _sender_part(sender):
    return sender.lstrip(':').replace('.', '_')


def _answer_later(mock, path, response, results):
    def emit():
        mock.EmitSignalDetailed(REQUEST_IFACE, 'Response', 'ua{sv}', [dbus.UInt32(response), results],
                                {'path': dbus.ObjectPath(path)})
        return False
    GLib.timeout_add(20, emit)


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o', sender_keyword='sender')
def CreateSession(self, options, sender=None):
    token = str(options.get('handle_token', 'request'))
    session = f'/org/freedesktop/portal/desktop/session/{_sender_part(sender)}/' + \
        str(options.get('session_handle_token', 'session'))
    request = f'/org/freedesktop/portal/desktop/request/{_sender_part(sender)}/{token}'
    self.sessions[session] = sender
    try:
        self.AddObject(session, SESSION_IFACE, {}, [('Close', '', '', '')])
    except dbus.exceptions.DBusException:
        pass  # made before, under the same token
    _answer_later(self, request, 0, dbus.Dictionary({'session_handle': dbus.String(session)}, signature='sv'))
    return dbus.ObjectPath(request)


@dbus.service.method(MAIN_IFACE, in_signature='oa(sa{sv})sa{sv}', out_signature='o', sender_keyword='sender')
def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
    token = str(options.get('handle_token', 'request'))
    request = f'/org/freedesktop/portal/desktop/request/{_sender_part(sender)}/{token}'
    if self.refuse or self.sessions.get(str(session)) != sender:
        _answer_later(self, request, 1, dbus.Dictionary({}, signature='sv'))
    else:
        bound = dbus.Array([dbus.Struct((shortcut_id, dbus.Dictionary(
            {'description': properties.get('description', ''),
             'trigger_description': properties.get('preferred_trigger', '')}, signature='sv')))
            for shortcut_id, properties in shortcuts], signature='(sa{sv})')
        _answer_later(self, request, 0, dbus.Dictionary({'shortcuts': bound}, signature='sv'))
    return dbus.ObjectPath(request)
