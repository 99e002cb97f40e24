// Kestrelbay's item in the top bar, for sessions where no tray hosts its
// icon. Shared by both extension formats; the format files supply Gio, GLib,
// St, Main, PanelMenu and PopupMenu and call enableStatusItem/disableStatusItem.
//
// Only the process that owns Kestrelbay's instance name may ask for the item
// (a watch or any other program may not). The menu is read from that process
// and drawn as it says, clicks go back to it alone, and the item goes when
// its bus name goes.

const STATUS_ITEM_HOST_PATH = '/com/kestrelbay/Kestrelbay/StatusItemHost';
const STATUS_ITEM_HOST_INTERFACE = `
<node>
  <interface name="com.kestrelbay.Kestrelbay.StatusItemHost">
    <method name="ShowItem">
      <arg type="b" name="shown" direction="out"/>
    </method>
    <method name="HideItem"/>
  </interface>
</node>`;
const KESTRELBAY_BUS_NAME = 'com.kestrelbay.Kestrelbay';
const STATUS_ITEM_PATH = '/com/kestrelbay/Kestrelbay/StatusItem';
const STATUS_ITEM_INTERFACE = 'com.kestrelbay.Kestrelbay.StatusItem';
const STATUS_AREA_ROLE = 'kestrelbay';
// Kestrelbay's menu has a dozen entries; nothing beyond this many is drawn.
const MAX_MENU_ENTRIES = 64;
const CALL_TIMEOUT_MS = 10000;

class StatusItem {
    constructor(iconPath) {
        this._iconPath = iconPath;
        this._owner = null; // the unique bus name of the Kestrelbay whose item is shown
        this._button = null;
        this._items = []; // {id, separator, item} for each entry drawn
        this._waiting = null; // entries read while the menu was open
        this._exported = Gio.DBusExportedObject.wrapJSObject(STATUS_ITEM_HOST_INTERFACE, this);
        this._exported.export(Gio.DBus.session, STATUS_ITEM_HOST_PATH);
        // The panel stays on the lock screen, and the menu must not.
        this._sessionModeChanged = Main.sessionMode.connect('updated', () => this._followSessionMode());
    }

    destroy() {
        Main.sessionMode.disconnect(this._sessionModeChanged);
        this._exported.unexport();
        this._exported = null;
        this._remove();
    }

    ShowItemAsync(parameters, invocation) {
        this._ifFromKestrelbay(invocation, sender => {
            this._show(sender);
            invocation.return_value(new GLib.Variant('(b)', [true]));
        });
    }

    HideItemAsync(parameters, invocation) {
        this._ifFromKestrelbay(invocation, sender => {
            if (sender === this._owner)
                this._remove();
            invocation.return_value(null);
        });
    }

    // Runs then(sender) if the caller owns Kestrelbay's instance name now;
    // refuses the call otherwise.
    _ifFromKestrelbay(invocation, then) {
        const sender = invocation.get_sender();
        Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
            'GetNameOwner', new GLib.Variant('(s)', [KESTRELBAY_BUS_NAME]), new GLib.VariantType('(s)'),
            Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, null, (connection, result) => {
                let owner = null;
                try {
                    [owner] = connection.call_finish(result).deepUnpack();
                } catch (e) {
                    // Nobody owns the name.
                }
                if (!this._exported)
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.Failed', 'The extension was turned off.');
                else if (owner === null || owner !== sender)
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                        `Only the owner of ${KESTRELBAY_BUS_NAME} may show its item.`);
                else
                    then(sender);
            });
    }

    _show(owner) {
        if (this._owner !== owner) {
            this._remove();
            this._owner = owner;
            this._button = new PanelMenu.Button(0.0, 'Kestrelbay');
            this._button.add_child(new St.Icon({
                gicon: Gio.icon_new_for_string(this._iconPath),
                style_class: 'system-status-icon',
            }));
            this._button.menu.connect('open-state-changed', (menu, open) => {
                if (!open && this._waiting)
                    this._draw();
            });
            Main.panel.addToStatusArea(STATUS_AREA_ROLE, this._button);
            this._followSessionMode();
            this._changed = Gio.DBus.session.signal_subscribe(owner, STATUS_ITEM_INTERFACE, 'MenuChanged',
                STATUS_ITEM_PATH, null, Gio.DBusSignalFlags.NONE, () => this._readMenu());
            this._watch = Gio.bus_watch_name_on_connection(Gio.DBus.session, owner,
                Gio.BusNameWatcherFlags.NONE, null, () => {
                    if (this._owner === owner)
                        this._remove();
                });
        }
        this._readMenu();
    }

    _remove() {
        if (!this._button)
            return;
        Gio.bus_unwatch_name(this._watch);
        Gio.DBus.session.signal_unsubscribe(this._changed);
        this._button.destroy();
        this._button = null;
        this._owner = null;
        this._items = [];
        this._waiting = null;
    }

    _followSessionMode() {
        if (!this._button)
            return;
        if (Main.sessionMode.isLocked)
            this._button.menu.close();
        this._button.container.visible = !Main.sessionMode.isLocked;
    }

    _readMenu() {
        const button = this._button;
        Gio.DBus.session.call(this._owner, STATUS_ITEM_PATH, STATUS_ITEM_INTERFACE, 'GetMenu', null,
            new GLib.VariantType('(a(ubsbbb))'), Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, null,
            (connection, result) => {
                let entries;
                try {
                    [entries] = connection.call_finish(result).deepUnpack();
                } catch (e) {
                    log(`Kestrelbay: cannot read Kestrelbay's menu: ${e.message}`);
                    return;
                }
                if (button !== this._button)
                    return; // another item by now, or none
                this._waiting = entries.slice(0, MAX_MENU_ENTRIES);
                // An open menu keeps what the user is looking at; it catches up as it closes.
                if (!button.menu.isOpen)
                    this._draw();
            });
    }

    // Changes the entries in place; makes them anew only when their ids changed.
    _draw() {
        const entries = this._waiting;
        this._waiting = null;
        const sameEntries = entries.length === this._items.length && entries.every(([id, separator], i) =>
            this._items[i].id === id && this._items[i].separator === separator);
        if (!sameEntries) {
            this._button.menu.removeAll();
            this._items = entries.map(([id, separator]) => {
                const item = separator ? new PopupMenu.PopupSeparatorMenuItem() : new PopupMenu.PopupMenuItem('');
                if (!separator)
                    item.connect('activate', () => this._activate(id));
                this._button.menu.addMenuItem(item);
                return {id, separator, item};
            });
        }
        entries.forEach(([, separator, label, enabled, checkable, checked], i) => {
            if (separator)
                return;
            const {item} = this._items[i];
            item.label.text = label;
            item.setSensitive(enabled);
            item.setOrnament(checkable && checked ? PopupMenu.Ornament.CHECK : PopupMenu.Ornament.NONE);
        });
    }

    _activate(id) {
        Gio.DBus.session.call(this._owner, STATUS_ITEM_PATH, STATUS_ITEM_INTERFACE, 'ActivateEntry',
            new GLib.Variant('(u)', [id]), null, Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, null,
            (connection, result) => {
                try {
                    connection.call_finish(result);
                } catch (e) {
                    log(`Kestrelbay: Kestrelbay did not run the entry: ${e.message}`);
                }
            });
    }
}

function enableStatusItem(iconPath) {
    return new StatusItem(iconPath);
}

function disableStatusItem(item) {
    item.destroy();
}
