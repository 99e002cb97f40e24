#!/usr/bin/python3
"""A StatusNotifierWatcher that also claims a host, as a desktop's panel would,
on the session bus named by DBUS_SESSION_BUS_ADDRESS. Prints "ready" once it
holds its names; runs until terminated.

With --portal it is also the desktop's file chooser portal (what Qt's
xdgdesktopportal platform theme asks for a save dialog), and takes commands
on standard input, one a line, so that a test can use the tray and the save
dialog as a user would:

    click LABEL     clicks LABEL in the menu of the item registered last;
                    answers "clicked LABEL" or "error: ..."
    save-to PATH    the next save dialog is answered with PATH; answers "ok"

Unasked, it prints "asked TITLE" when a save dialog opens, and "saved PATH"
once the file answered is there."""

import os
import re
import signal
import sys
import urllib.parse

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

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
FILE_CHOOSER = "org.freedesktop.portal.FileChooser"
FILE_CHOOSER_XML = f"""<node><interface name="{FILE_CHOOSER}">
  <method name="SaveFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="OpenFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/></method>
  <property name="version" type="u" access="read"/>
</interface></node>"""
MENU = "com.canonical.dbusmenu"

bus = Gio.bus_get_sync(Gio.BusType.SESSION)
items = {}  # item ("name" or "unique-name/path") -> the unique name of its owner
portal = "--portal" in sys.argv[1:]
save_to = []  # the answers for the save dialogs to come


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


def answer(line):
    print(line, flush=True)


def call(name, path, interface, method, args, reply_type, then):
    """Never waits: the item may call this process (the watcher, the portal)
    while it answers, and a wait here would hold both."""
    def finished(connection, result):
        try:
            reply = connection.call_finish(result)
        except GLib.Error as error:
            return answer(f"error: {interface}.{method}: {error.message}")
        then(reply.unpack())
    bus.call(name, path, interface, method, args, GLib.VariantType(reply_type), 0, 30000, None, finished)


# How long a click waits for an item to register: a user sees no item to
# click until it has, and the item's registration can reach this process
# after the command that asks for the click.
REGISTRATION_PATIENCE_S = 30


def click(label, waited=0.0):
    """As a panel does when the user picks an item of the menu; "_" marks a
    mnemonic in a dbusmenu label."""
    if not items:
        if waited >= REGISTRATION_PATIENCE_S:
            return answer("error: no item is registered")
        GLib.timeout_add(100, lambda: click(label, waited + 0.1) and False)
        return None
    name, _, path = list(items)[-1].partition("/")
    path = "/" + path if path else "/StatusNotifierItem"

    def with_menu(reply):
        (menu,) = reply
        call(name, menu, MENU, "GetLayout", GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))",
             lambda layout: with_layout(menu, layout))

    def with_layout(menu, layout):
        _, (_, _, children) = layout
        for item_id, properties, _ in children:
            if re.sub(r"_(.)", r"\1", properties.get("label", "")) == label:
                event = GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("s", ""), 0))
                # Answered once the item has handled it, which takes as long
                # as what the click opens stays open.
                bus.call(name, menu, MENU, "Event", event, None, 0, -1, None, None)
                return answer("clicked " + label)
        answer("error: no item " + label)

    call(name, path, "org.freedesktop.DBus.Properties", "Get",
         GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)", with_menu)


def on_command(channel, condition):
    line = channel.readline()
    if not line:  # nobody writes to us
        return False
    command, _, argument = line.rstrip("\n").partition(" ")
    if command == "click":
        click(argument)
    elif command == "save-to":
        save_to.append(argument)
        answer("ok")
    else:
        answer("error: unknown command " + command)
    return True


def respond_until_saved(sender, handle, path, tries):
    """Qt listens for the answer only once SaveFile has returned, and a real
    portal answers only after the user has chosen; so the answer is sent
    again until the file is there."""
    if os.path.exists(path):
        answer("saved " + path)
        return False
    if tries == 0:
        answer("error: nothing was saved to " + path)
        return False
    bus.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                    GLib.Variant("(ua{sv})", (0, {"uris": GLib.Variant("as", ["file://" + urllib.parse.quote(path)])})))
    GLib.timeout_add(200, respond_until_saved, sender, handle, path, tries - 1)
    return False


def on_portal_call(connection, sender, path, interface, method, parameters, invocation):
    _, title, options = parameters.unpack()
    if method != "SaveFile" or not save_to:
        invocation.return_dbus_error("org.freedesktop.portal.Error.Failed", "this test answers no such dialog")
        return
    token = options.get("handle_token", "t%d" % GLib.get_monotonic_time())
    handle = f"{PORTAL_PATH}/request/{sender[1:].replace('.', '_')}/{token}"
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    answer("asked " + title)
    respond_until_saved(sender, handle, save_to.pop(0), 150)


bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
                     None, Gio.DBusSignalFlags.NONE, on_owner_changed)
bus.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], on_call, on_get, None)
loop = GLib.MainLoop()
owned = set()


def acquired(connection, name):
    owned.add(name)
    if len(owned) == len(wanted_names):
        print("ready", flush=True)


def lost(connection, name):
    print("lost " + name, file=sys.stderr, flush=True)
    loop.quit()


wanted_names = [WATCHER, f"org.kde.StatusNotifierHost-{os.getpid()}"]
if portal:
    bus.register_object(PORTAL_PATH, Gio.DBusNodeInfo.new_for_xml(FILE_CHOOSER_XML).interfaces[0], on_portal_call,
                        lambda *_: GLib.Variant("u", 3), None)
    wanted_names.append(PORTAL)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_command)
for wanted in wanted_names:
    Gio.bus_own_name_on_connection(bus, wanted, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
loop.run()
