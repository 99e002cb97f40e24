#!/usr/bin/python3
"""A StatusNotifierWatcher that also claims a host, as a desktop's panel would,
on the session bus named by DBUS_SESSION_BUS_ADDRESS. Prints "ready" once it
holds both names; runs until terminated."""

import os
import signal
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
XML = f"""<node><interface name="{WATCHER}">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""

bus = Gio.bus_get_sync(Gio.BusType.SESSION)
items = {}  # item ("name" or "unique-name/path") -> the unique name of its owner


def owner_of(name):
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                          GLib.Variant("(s)", (name,)), GLib.VariantType("(s)"), 0, -1, None)
    return reply.unpack()[0]


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        (service,) = parameters.unpack()
        # An item is taken only from the connection that owns it; a path means the caller's own.
        item = sender + service if service.startswith("/") else service
        if not service.startswith("/") and owner_of(service) != sender:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied", "not the owner of " + service)
            return
        items[item] = sender
        connection.emit_signal(None, PATH, WATCHER, "StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
    invocation.return_value(None)


def on_get(connection, sender, path, interface, name):
    return {"RegisteredStatusNotifierItems": GLib.Variant("as", sorted(items)),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
            "ProtocolVersion": GLib.Variant("i", 0)}[name]


def on_owner_changed(connection, sender, path, interface, signal_name, parameters):
    name, _, new_owner = parameters.unpack()
    for item, owner in list(items.items()):
        if not new_owner and name in (item, owner):
            del items[item]
            connection.emit_signal(None, PATH, WATCHER, "StatusNotifierItemUnregistered",
                                   GLib.Variant("(s)", (item,)))


bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
                     None, Gio.DBusSignalFlags.NONE, on_owner_changed)
bus.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], on_call, on_get, None)
loop = GLib.MainLoop()
owned = set()


def acquired(connection, name):
    owned.add(name)
    if len(owned) == 2:
        print("ready", flush=True)


def lost(connection, name):
    print("lost " + name, file=sys.stderr, flush=True)
    loop.quit()


for wanted in (WATCHER, f"org.kde.StatusNotifierHost-{os.getpid()}"):
    Gio.bus_own_name_on_connection(bus, wanted, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
loop.run()
