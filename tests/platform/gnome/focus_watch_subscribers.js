// Random sequences against the GNOME extension's focus watch, in gjs, with
// the Shell and the bus played by this file: processes subscribe (with window
// details or without, some from a sandbox), unsubscribe, leave the bus while
// their calls are under way, the focus moves between windows of any texts,
// and the extension is turned off and on. After every step:
//   - each focus change reaches every subscriber the extension knows once,
//     and nobody else; with nobody subscribed the focus is not followed;
//   - a subscriber without window details never gets a title, and a pid only
//     for a window that nothing else names;
//   - a sandboxed caller is refused and never hears anything;
//   - every call is answered once; a subscriber gone from the bus is forgotten;
//   - turned off, the extension holds no handler, name watch or export.
//
// usage: gjs focus_watch_subscribers.js FOCUS_WATCH_JS [SEQUENCES [FIRST]]
// Sequence n is the same on every run; a failure prints n and the steps
// that led to it.
'use strict';

const {GLib} = imports.gi;

const [sourcePath, sequencesArg = '300', firstArg = '1'] = ARGV;
const STEPS = 120;
const MAX_SUBSCRIBERS = 16;

// mulberry32: a small generator whose numbers follow from where it starts.
function mulberry32(state) {
    return () => {
        state = (state + 0x6D2B79F5) | 0;
        let t = Math.imul(state ^ (state >>> 15), 1 | state);
        t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

class Failure extends Error {}

function check(condition, what) {
    if (!condition)
        throw new Failure(what);
}

// One run of the extension's code against a world of our own.
class World {
    constructor(random) {
        this.random = random;
        this.onVanished = () => {};
        this.reports = []; // [destination, values] of every signal sent
        this.watches = new Map(); // id -> {name, vanished}
        this.nextWatch = 1;
        this.handlers = new Map(); // id -> callback on the display
        this.nextHandler = 1;
        this.pending = []; // deliveries the main loop would make later
        this.alive = new Set(); // unique names on the bus
        this.sandboxed = new Set(); // pids in a sandbox
        this.pids = new Map(); // unique name -> pid
        this.exports = 0;
        this.focus = null;
        this.log = [];
        const world = this;
        const connection = {
            emit_signal(destination, path, iface, signal, parameters) {
                check(signal === 'FocusChanged', `unexpected signal ${signal}`);
                world.reports.push([destination, parameters.deepUnpack()]);
            },
            call(busName, path, iface, method, parameters, replyType, flags, timeout, cancellable, callback) {
                check(method === 'GetConnectionUnixProcessID', `unexpected bus call ${method}`);
                const [name] = parameters.deepUnpack();
                world.pending.push(() => callback(connection, name));
            },
            call_finish(name) {
                if (!world.alive.has(name))
                    throw new Error(`The connection ${name} does not exist`);
                return new GLib.Variant('(u)', [world.pids.get(name)]);
            },
        };
        this.connection = connection;
        this.Gio = {
            DBus: {session: connection},
            DBusCallFlags: {NONE: 0},
            BusNameWatcherFlags: {NONE: 0},
            DBusExportedObject: {
                wrapJSObject(xml, object) {
                    world.interfaceXml = xml;
                    world.object = object;
                    return {
                        export() {
                            world.exports += 1;
                        },
                        unexport() {
                            world.exports -= 1;
                        },
                    };
                },
            },
            bus_watch_name_on_connection(bus, name, flags, appeared, vanished) {
                const id = world.nextWatch++;
                world.watches.set(id, {name, vanished});
                // GDBus tells of a name already gone too, from the main loop.
                if (!world.alive.has(name))
                    world.vanish(id);
                return id;
            },
            bus_unwatch_name(id) {
                check(world.watches.delete(id), `unwatched an unknown name watch ${id}`);
            },
        };
        this.GLib = {
            Variant: GLib.Variant,
            VariantType: GLib.VariantType,
            FileTest: GLib.FileTest,
            PRIORITY_DEFAULT: GLib.PRIORITY_DEFAULT,
            SOURCE_REMOVE: GLib.SOURCE_REMOVE,
            file_test(path) {
                const pid = Number(/^\/proc\/(\d+)\/root\/\.flatpak-info$/.exec(path)?.[1]);
                return world.sandboxed.has(pid) && pid % 2 === 0;
            },
            file_get_contents(path) {
                const pid = Number(/^\/proc\/(\d+)\/cgroup$/.exec(path)?.[1]);
                const scope = world.sandboxed.has(pid) && pid % 2 === 1
                    ? `app.slice/snap.example.tool-${pid}.scope` : `app.slice/app-gnome-tool-${pid}.scope`;
                return [true, new TextEncoder().encode(`0::/user.slice/user-1000.slice/user@1000.service/${scope}\n`)];
            },
        };
        this.global = {
            display: {
                get focus_window() {
                    return world.focus;
                },
                connect(signal, callback) {
                    check(signal === 'notify::focus-window', `unexpected display signal ${signal}`);
                    const id = world.nextHandler++;
                    world.handlers.set(id, callback);
                    return id;
                },
                disconnect(id) {
                    check(world.handlers.delete(id), `disconnected an unknown handler ${id}`);
                },
            },
        };
        this.Shell = {WindowTracker: {get_default: () => ({get_window_app: window => window.app})}};
        const define = new Function('Gio', 'GLib', 'Main', 'Shell', 'global', 'log',
            `${new TextDecoder().decode(GLib.file_get_contents(sourcePath)[1])}
            return {enableFocusWatch, disableFocusWatch, reportFor, MAX_SUBSCRIBERS};`);
        this.code = define(this.Gio, this.GLib, {activateWindow() {}}, this.Shell, this.global,
            text => this.log.push(`log: ${text}`));
        check(this.code.MAX_SUBSCRIBERS === MAX_SUBSCRIBERS, 'the subscriber cap changed');
    }

    // The main loop's later word that the name of watch id has gone.
    vanish(id) {
        const {name, vanished} = this.watches.get(id);
        const delivery = () => {
            if (this.watches.has(id)) {
                vanished(this.connection, name);
                this.onVanished(name);
            }
        };
        this.pending.push(delivery);
    }

    // A call from name; its answer goes to answers with what was asked.
    invocation(name, answers, asked = {}) {
        let answered = 0;
        return {
            get_sender: () => name,
            get_connection: () => this.connection,
            return_value: value => {
                answered += 1;
                check(answered === 1, `a second answer to ${name}`);
                answers.push({asked, ok: true, values: value ? value.deepUnpack() : null});
            },
            return_dbus_error: (error, message) => {
                answered += 1;
                check(answered === 1, `a second answer to ${name}`);
                answers.push({asked, ok: false, error, message});
            },
        };
    }
}

function randomText(random) {
    const pieces = ['', 'a', 'Editor', 'é', '\u{1F600}', '\n', "'", 'window:', '.desktop', ' '];
    let text = '';
    for (let i = Math.floor(random() * 4); i > 0; --i)
        text += pieces[Math.floor(random() * pieces.length)];
    return text;
}

function randomWindow(random) {
    const pick = list => list[Math.floor(random() * list.length)];
    const appId = pick(['', 'window:3', 'org.example.Editor.desktop', randomText(random)]);
    const appName = randomText(random);
    const app = random() < 0.2 ? null : {get_id: () => appId, get_name: () => appName};
    const window = {
        app,
        wmClass: pick([null, '', 'editor', randomText(random)]),
        sandbox: pick([null, '', 'org.example.Sandboxed']),
        title: pick([null, '', 'Inbox (3)', randomText(random)]),
        pid: pick([0, -1, 4242, 1 << 22]),
    };
    window.get_wm_class = () => window.wmClass;
    window.get_sandboxed_app_id = () => window.sandbox;
    window.get_title = () => window.title;
    window.get_pid = () => window.pid;
    return window;
}

// The report the extension must give each kind of subscriber.
function expectedReport(window, details) {
    if (!window)
        return ['', '', '', '', '', 0];
    const appId = (window.app && window.app.get_id()) || '';
    const full = [appId, (window.app && window.app.get_name()) || '', window.wmClass || '', window.sandbox || '',
        window.title || '', Math.max(window.pid, 0)];
    if (details)
        return full;
    const named = (appId && !appId.startsWith('window:')) || full[2] || full[3];
    return [full[0], full[1], full[2], full[3], '', named ? 0 : full[5]];
}

function runSequence(number) {
    const world = new World(mulberry32(number));
    try {
        playSequence(world);
    } catch (e) {
        e.steps = world.log;
        throw e;
    }
}

function playSequence(world) {
    const random = world.random;
    const step = what => world.log.push(what);
    let watch = world.code.enableFocusWatch();
    let on = true;
    let nextName = 1;
    const clients = []; // {name, pid, details, answers}
    const known = new Map(); // name -> details, as the extension should know them

    // Told that a name has gone, the extension forgets it.
    world.onVanished = name => known.delete(name);
    // Some sequences crowd the extension, up to its cap and past it.
    const joining = 0.1 + 0.3 * random();
    const callers = () => clients.filter(client => world.alive.has(client.name));
    const subscribersNow = () => [...known.keys()];

    let generation = 0; // turned off and on again: a new extension
    const checkAnswers = client => {
        for (const answer of client.answers.splice(0)) {
            const {details, since} = answer.asked;
            if (answer.ok) {
                check(on && since === generation, `${client.name} subscribed to an extension turned off`);
                check(!world.sandboxed.has(client.pid), `sandboxed ${client.name} was let subscribe`);
                check(JSON.stringify(answer.values) === JSON.stringify(expectedReport(world.focus, details)),
                    `${client.name} was answered ${JSON.stringify(answer.values)}`);
                check(known.has(client.name) || known.size < MAX_SUBSCRIBERS, 'a subscriber past the cap');
                known.set(client.name, details);
            } else {
                check(world.sandboxed.has(client.pid) || !world.alive.has(client.name) || since !== generation ||
                      (answer.error === 'org.freedesktop.DBus.Error.LimitsExceeded' &&
                       known.size >= MAX_SUBSCRIBERS && !known.has(client.name)),
                `${client.name} was refused: ${answer.error} ${answer.message}`);
            }
        }
    };
    // Turned off, the extension has nothing on the bus to call.
    const subscribe = client => {
        if (!on)
            return;
        world.object.SubscribeAsync([client.details],
            world.invocation(client.name, client.answers, {details: client.details, since: generation}));
    };

    for (let i = 0; i < STEPS; ++i) {
        const roll = random();
        if (roll < joining) {
            // A process joins the bus and subscribes.
            const name = `:1.${nextName++}`;
            const pid = 1000 + Math.floor(random() * 1000);
            world.alive.add(name);
            world.pids.set(name, pid);
            if (random() < 0.2)
                world.sandboxed.add(pid);
            const client = {name, pid, details: random() < 0.5, answers: []};
            clients.push(client);
            step(`subscribe ${name} pid ${pid} details ${client.details}${world.sandboxed.has(pid) ? ' sandboxed' : ''}`);
            subscribe(client);
        } else if (roll < joining + 0.1 && callers().length) {
            // One subscribes again, perhaps asking for something else.
            const client = callers()[Math.floor(random() * callers().length)];
            client.details = random() < 0.5;
            step(`subscribe again ${client.name} details ${client.details}`);
            subscribe(client);
        } else if (roll < joining + 0.2 && on && callers().length) {
            const client = callers()[Math.floor(random() * callers().length)];
            step(`unsubscribe ${client.name}`);
            world.object.UnsubscribeAsync([], world.invocation(client.name, client.answers));
            check(client.answers.splice(0).length === 1, 'Unsubscribe went unanswered');
            known.delete(client.name);
        } else if (roll < joining + 0.3 && callers().length) {
            const client = callers()[Math.floor(random() * callers().length)];
            step(`${client.name} leaves the bus`);
            world.alive.delete(client.name);
            for (const [id, {name}] of world.watches) {
                if (name === client.name)
                    world.vanish(id);
            }
        } else if (roll < joining + 0.55 && world.pending.length) {
            const index = Math.floor(random() * world.pending.length);
            step(`the main loop delivers #${index}`);
            world.pending.splice(index, 1)[0]();
        } else if (roll < 0.97) {
            world.focus = random() < 0.1 ? null : randomWindow(random);
            step(`focus ${world.focus ? JSON.stringify(expectedReport(world.focus, true)) : 'none'}`);
            const before = world.reports.length;
            for (const handler of [...world.handlers.values()])
                handler();
            const sent = world.reports.slice(before);
            const destinations = sent.map(([destination]) => destination).sort();
            check(JSON.stringify(destinations) === JSON.stringify(subscribersNow().sort()),
                `the change went to ${destinations} instead of ${subscribersNow()}`);
            for (const [destination, values] of sent) {
                check(JSON.stringify(values) === JSON.stringify(expectedReport(world.focus, known.get(destination))),
                    `${destination} was told ${JSON.stringify(values)}`);
            }
        } else {
            step(on ? 'turned off' : 'turned on');
            if (on) {
                world.code.disableFocusWatch(watch);
                generation += 1;
                known.clear();
                check(world.handlers.size === 0 && world.watches.size === 0 && world.exports === 0,
                    'turned off, something of the extension is left');
            } else {
                watch = world.code.enableFocusWatch();
            }
            on = !on;
        }
        for (const client of clients)
            checkAnswers(client);
        check(known.size <= MAX_SUBSCRIBERS, 'more subscribers than the cap');
        check(world.handlers.size === (on && known.size > 0 ? 1 : 0),
            `${world.handlers.size} focus handlers for ${known.size} subscribers`);
        check(world.watches.size === (on ? known.size : 0), `${world.watches.size} name watches for ${known.size}`);
    }
    // Everything delivered: every call was answered.
    while (world.pending.length) {
        world.pending.shift()();
        for (const client of clients)
            checkAnswers(client);
    }
    if (on)
        world.code.disableFocusWatch(watch);
    check(world.handlers.size === 0 && world.watches.size === 0 && world.exports === 0, 'left something at the end');
}

const sequences = Number(sequencesArg);
const first = Number(firstArg);
const started = GLib.get_monotonic_time();
for (let number = first; number < first + sequences; ++number) {
    try {
        runSequence(number);
    } catch (e) {
        printerr(`sequence ${number}: ${e.message}\n${e.stack}\n${(e.steps || []).join('\n')}`);
        imports.system.exit(1);
    }
}
print(`${sequences} sequences of ${STEPS} steps from number ${first}: no finding ` +
      `(${((GLib.get_monotonic_time() - started) / 1e6).toFixed(1)} s)`);
