"""Asks an X server what its window manager and tray host have done so far,
through Xlib: the conditions a private X desktop waits on."""

import ctypes
from ctypes import POINTER, Structure, Union, byref, c_char_p, c_int, c_long, c_uint, c_ulong, c_void_p

_PROPERTY_CHANGE_MASK = 1 << 22
_SUBSTRUCTURE_MASKS = (1 << 19) | (1 << 20)  # notify and redirect: what a window manager hears
_CLIENT_MESSAGE = 33
_PROPERTY_NOTIFY = 28


class _ClientMessage(Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int), ("display", c_void_p),
                ("window", c_ulong), ("message_type", c_ulong), ("format", c_int), ("data", c_long * 5)]


class _PropertyEvent(Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int), ("display", c_void_p),
                ("window", c_ulong), ("atom", c_ulong), ("time", c_ulong), ("state", c_int)]


class _Event(Union):
    _fields_ = [("type", c_int), ("xclient", _ClientMessage), ("xproperty", _PropertyEvent), ("pad", c_long * 24)]


# A property of a window that has gone (a killed window manager's check
# window) is an error, which Xlib's default handler ends the process for.
_ERROR_HANDLER = ctypes.CFUNCTYPE(c_int, c_void_p, c_void_p)(lambda display, error: 0)


def _library():
    lib = ctypes.CDLL("libX11.so.6")
    lib.XSetErrorHandler.argtypes = [c_void_p]
    lib.XSetErrorHandler.restype = c_void_p
    lib.XSetErrorHandler(ctypes.cast(_ERROR_HANDLER, c_void_p))
    signatures = {
        "XOpenDisplay": (c_void_p, [c_char_p]),
        "XCloseDisplay": (c_int, [c_void_p]),
        "XInternAtom": (c_ulong, [c_void_p, c_char_p, c_int]),
        "XDefaultRootWindow": (c_ulong, [c_void_p]),
        "XGetSelectionOwner": (c_ulong, [c_void_p, c_ulong]),
        "XGetWindowProperty": (c_int, [c_void_p, c_ulong, c_ulong, c_long, c_long, c_int, c_ulong, POINTER(c_ulong),
                                       POINTER(c_int), POINTER(c_ulong), POINTER(c_ulong), POINTER(c_void_p)]),
        "XFree": (c_int, [c_void_p]),
        "XCreateSimpleWindow": (c_ulong, [c_void_p, c_ulong, c_int, c_int, c_uint, c_uint, c_uint, c_ulong,
                                          c_ulong]),
        "XSelectInput": (c_int, [c_void_p, c_ulong, c_long]),
        "XSendEvent": (c_int, [c_void_p, c_ulong, c_int, c_long, POINTER(_Event)]),
        "XCheckTypedWindowEvent": (c_int, [c_void_p, c_ulong, c_int, POINTER(_Event)]),
        "XFlush": (c_int, [c_void_p]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(lib, name)
        function.restype, function.argtypes = result, arguments
    return lib


class X11Probe:
    """One connection to `display`; close() it when done."""

    def __init__(self, display):
        self.lib = _library()
        self.connection = self.lib.XOpenDisplay(display.encode())
        if not self.connection:
            raise RuntimeError(f"cannot open the display {display}")
        self.root = self.lib.XDefaultRootWindow(self.connection)
        self.sync_window = None

    def close(self):
        self.lib.XCloseDisplay(self.connection)

    def atom(self, name):
        return self.lib.XInternAtom(self.connection, name.encode(), 0)

    def _window_property(self, window, name):
        """The first 32-bit item of the property, or None while it is not set."""
        kind, size, count, after, data = c_ulong(), c_int(), c_ulong(), c_ulong(), c_void_p()
        status = self.lib.XGetWindowProperty(self.connection, window, self.atom(name), 0, 1, 0, 0, byref(kind),
                                             byref(size), byref(count), byref(after), byref(data))
        try:
            if status != 0 or kind.value == 0 or not data:
                return None
            return ctypes.cast(data, POINTER(c_ulong))[0] if size.value == 32 and count.value else 0
        finally:
            if data:
                self.lib.XFree(data)

    def selection_owned(self, name):
        return self.lib.XGetSelectionOwner(self.connection, self.atom(name)) != 0

    def window_manager_published(self):
        """Whether a window manager has published its check window (which
        names itself) and what it supports."""
        check = self._window_property(self.root, "_NET_SUPPORTING_WM_CHECK")
        return (bool(check) and self._window_property(check, "_NET_SUPPORTING_WM_CHECK") == check
                and self._window_property(self.root, "_NET_SUPPORTED") is not None)

    def request_frame_extents(self):
        """Asks the window manager for a window's frame extents; answered()
        tells when it has set them. openbox handles client messages in order,
        and drops those that come while it is still starting."""
        if self.sync_window is None:
            self.sync_window = self.lib.XCreateSimpleWindow(self.connection, self.root, 0, 0, 1, 1, 0, 0, 0)
            self.lib.XSelectInput(self.connection, self.sync_window, _PROPERTY_CHANGE_MASK)
        event = _Event()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = self.sync_window
        event.xclient.message_type = self.atom("_NET_REQUEST_FRAME_EXTENTS")
        event.xclient.format = 32
        self.lib.XSendEvent(self.connection, self.root, 0, _SUBSTRUCTURE_MASKS, byref(event))
        self.lib.XFlush(self.connection)

    def answered(self):
        event = _Event()
        extents = self.atom("_NET_FRAME_EXTENTS")
        while self.lib.XCheckTypedWindowEvent(self.connection, self.sync_window, _PROPERTY_NOTIFY, byref(event)):
            if event.xproperty.atom == extents:
                return True
        return False
