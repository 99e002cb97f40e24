/* A Wayland client of our own for the tests: it opens xdg toplevels that pose
 * as other applications (chosen app id and title) and says when the
 * compositor has them, so a test can wait for that instead of sleeping.
 *
 * Commands, one per line on stdin (NAME is the test's own handle):
 *   open NAME APP_ID TITLE...   APP_ID "-" sets none; TITLE is the rest of the
 *                               line. Both accept \xNN escapes, so a test can
 *                               send bytes that are not UTF-8.
 *   title NAME TITLE...         set_title + commit
 *   appid NAME APP_ID           set_app_id + commit
 *   close NAME                  destroys the toplevel and its surface
 *   sync                        a roundtrip
 *   quiet                       no more activated/deactivated lines: a flood
 *                               of them would fill a pipe nobody reads fast
 *   quit
 * Answers, one per line on stdout:
 *   mapped NAME      its first buffer is committed and the compositor has
 *                    processed that commit (a roundtrip after it)
 *   closed NAME      destroyed, and the compositor has processed that
 *   done NAME        after title/appid, once processed
 *   synced
 *   activated NAME / deactivated NAME   the compositor's configure said so
 *   close-requested NAME                the compositor asked it to close
 *   error TEXT       a bad command; the client carries on
 * On a lost connection it says so on stderr and exits 1. */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

/* Sizes are in pixels, except max_line, which is the size in bytes of main's command buffer,
   terminator included. */
enum { buffer_width = 64, buffer_height = 48, max_line = 8192 };

struct window {
    /* Heap copy owned by the window and freed in close_window; open_window refuses duplicates, so
       a name finds at most one window. */
    char* name;
    struct wl_surface* surface;
    struct xdg_surface* xdg_surface;
    struct xdg_toplevel* toplevel;
    struct wl_buffer* buffer;
    /* Set at the first configure, just before the commit that carries the buffer, so that later
       configures do not attach it again. */
    bool mapped;
    bool activated;
    /* Written by toplevel_configure and copied to activated by surface_configure, because a
       toplevel's states only take effect with the xdg_surface configure that ends the sequence. */
    bool pending_activated;
    struct window* next;
};

struct client {
    struct wl_display* display;
    struct wl_registry* registry;
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct xdg_wm_base* wm_base;
    /* Singly linked, newest first. */
    struct window* windows;
};

/* A roundtrip whose completion prints a line: "<verb> <name>" or just verb. */
struct pending_reply {
    /* Owned by the reply and freed in reply_done. It is a full copy of the text, so the window it
       names may be gone by the time it is printed. */
    char* line;
};

/* Prints an answer at once, without waiting for the compositor; reply_after_roundtrip is the
   delayed counterpart. */
static void reply(const char* verb, const char* name) {
    if (name)
        printf("%s %s\n", verb, name);
    else
        printf("%s\n", verb);
    /* Stdout is fully buffered when it is a pipe, so without the flush the test would wait for a
       line still held here. */
    fflush(stdout);
}

/* Runs once per sync request, so the callback and the pending line are both released here. */
static void reply_done(void* data, struct wl_callback* callback, uint32_t serial) {
    (void)serial;
    struct pending_reply* pending = data;
    printf("%s\n", pending->line);
    fflush(stdout);
    free(pending->line);
    free(pending);
    wl_callback_destroy(callback);
}

static const struct wl_callback_listener reply_listener = {.done = reply_done};

/* Queues a sync behind the requests already made and prints when its done event arrives. The
   compositor handles requests in order, so the line proves that everything queued earlier was
   processed. It returns immediately; main's loop sends the request and dispatches the answer. */
static void reply_after_roundtrip(struct client* client, const char* verb, const char* name) {
    struct pending_reply* pending = calloc(1, sizeof *pending);
    if (!pending)
        abort();
    /* Room for the verb, a space and the name if there is one, and the terminator: "mapped" with
       "a" takes 6 + 2 + 1 = 9 bytes. */
    size_t size = strlen(verb) + (name ? strlen(name) + 1 : 0) + 1;
    pending->line = malloc(size);
    if (!pending->line)
        abort();
    if (name)
        snprintf(pending->line, size, "%s %s", verb, name);
    else
        snprintf(pending->line, size, "%s", verb);
    struct wl_callback* callback = wl_display_sync(client->display);
    wl_callback_add_listener(callback, &reply_listener, pending);
}

/* Replaces \xNN with its byte, in place; other backslashes stay as they are. */
static void unescape(char* text) {
    /* The result is never longer than the input, as four characters become one byte, so out cannot
       overtake in. */
    char* out = text;
    for (const char* in = text; *in;) {
        unsigned int byte = 0;
        /* Testing in[2] and in[3] keeps the step of four from jumping over the terminator: a text
           ending in \x4 is copied as it stands, while a\x41b becomes aAb. */
        if (in[0] == '\\' && in[1] == 'x' && sscanf(in + 2, "%2x", &byte) == 1 && in[2] && in[3]) {
            *out++ = (char)byte;
            in += 4;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
}

/* Makes a single-coloured buffer in shared memory, which the caller owns. A failure to get the
   memory ends the program, so the callers need no check. */
static struct wl_buffer* make_buffer(struct client* client) {
    /* Four bytes a pixel: 64 * 4 = 256 bytes a row, and 256 * 48 = 12288 bytes in all. */
    const int stride = buffer_width * 4;
    const int size = stride * buffer_height;
    int fd = memfd_create("kestrelbay-test-buffer", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) < 0) {
        perror("wayland_test_client: buffer");
        exit(1);
    }
    uint32_t* pixels = mmap(NULL, (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        perror("wayland_test_client: mmap");
        exit(1);
    }
    for (int i = 0; i < buffer_width * buffer_height; ++i)
        pixels[i] = 0xff3a6ea5u;
    /* The pixels stay in the memory file; only this process's view of them goes away. */
    munmap(pixels, (size_t)size);
    struct wl_shm_pool* pool = wl_shm_create_pool(client->shm, fd, size);
    struct wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, buffer_width, buffer_height, stride, WL_SHM_FORMAT_XRGB8888);
    /* The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
       request was queued, so both can be let go before anything is flushed. */
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

/* Lets surface_configure reach the display, as its listener data is the window. main sets it
   before any event can be dispatched. */
static struct client* the_client;
/* Set by the quiet command and not cleared again. */
static bool quiet;

/* Ends a configure sequence: acknowledges it, maps the window the first time, then reports a
   change of activation. The activation line is printed at once while "mapped" waits for a
   roundtrip, so "activated NAME" can come before "mapped NAME". */
static void surface_configure(void* data, struct xdg_surface* xdg_surface, uint32_t serial) {
    struct window* window = data;
    /* The acknowledgement must precede the commit that answers this configure; attaching a buffer
       before the first one is a protocol error. */
    xdg_surface_ack_configure(xdg_surface, serial);
    if (!window->mapped) {
        wl_surface_attach(window->surface, window->buffer, 0, 0);
        wl_surface_damage(window->surface, 0, 0, buffer_width, buffer_height);
        window->mapped = true;
        wl_surface_commit(window->surface);
        /* Queued after the commit, so its answer shows that the compositor has handled the buffer. */
        reply_after_roundtrip(the_client, "mapped", window->name);
    } else {
        /* The old buffer stays attached; this commit only puts the acknowledged state into effect. */
        wl_surface_commit(window->surface);
    }
    if (window->pending_activated != window->activated) {
        /* Kept up to date even when quiet, so that only the printing is suppressed. */
        window->activated = window->pending_activated;
        if (!quiet)
            reply(window->activated ? "activated" : "deactivated", window->name);
    }
}

static const struct xdg_surface_listener surface_listener = {.configure = surface_configure};

static void toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t width, int32_t height,
                               struct wl_array* states) {
    (void)toplevel;
    (void)width;
    (void)height;
    struct window* window = data;
    /* The array lists the complete set of states each time, so a missing ACTIVATED means the
       window is not active. */
    window->pending_activated = false;
    const uint32_t* state;
    wl_array_for_each(state, states) {
        if (*state == XDG_TOPLEVEL_STATE_ACTIVATED)
            window->pending_activated = true;
    }
}

/* Only reports the wish; the window stays open until the test sends close. */
static void toplevel_close(void* data, struct xdg_toplevel* toplevel) {
    (void)toplevel;
    struct window* window = data;
    reply("close-requested", window->name);
}

static const struct xdg_toplevel_listener toplevel_listener = {
    .configure = toplevel_configure,
    .close = toplevel_close,
};

static void wm_base_ping(void* data, struct xdg_wm_base* wm_base, uint32_t serial) {
    (void)data;
    /* A compositor may take a client that leaves pings unanswered for a hung one. */
    xdg_wm_base_pong(wm_base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {.ping = wm_base_ping};

/* Called for each global the compositor announces, during main's first roundtrip. Interfaces other
   than these three are ignored, and main checks afterwards that all three were found. */
static void registry_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                            uint32_t version) {
    struct client* client = data;
    if (strcmp(interface, wl_compositor_interface.name) == 0) {
        client->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    } else if (strcmp(interface, wl_shm_interface.name) == 0) {
        client->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
        /* Takes the lower of the offered version and 2: an offer of 1 binds 1, an offer of 5 binds
           2. With that limit the toplevel sends no events beyond the two in toplevel_listener. */
        client->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, version < 2 ? version : 2);
        xdg_wm_base_add_listener(client->wm_base, &wm_base_listener, client);
    }
}

/* Does nothing, but has to exist: libwayland aborts when an event arrives for a null handler. */
static void registry_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {
    .global = registry_global,
    .global_remove = registry_global_remove,
};

static struct window* find_window(struct client* client, const char* name) {
    for (struct window* window = client->windows; window; window = window->next)
        if (strcmp(window->name, name) == 0)
            return window;
    return NULL;
}

/* Creates the surface and its role objects and returns before the window is mapped; the configure
   event continues the work. app_id and title are unescaped in place, so they must be writable. */
static void open_window(struct client* client, const char* name, char* app_id, char* title) {
    if (find_window(client, name)) {
        reply("error already open:", name);
        return;
    }
    struct window* window = calloc(1, sizeof *window);
    if (!window)
        abort();
    /* The name points into main's line buffer, which the next command overwrites, so the window
       needs its own copy. */
    window->name = strdup(name);
    window->buffer = make_buffer(client);
    window->surface = wl_compositor_create_surface(client->compositor);
    window->xdg_surface = xdg_wm_base_get_xdg_surface(client->wm_base, window->surface);
    /* The window is the listener data of both role objects, so it must outlive them; close_window
       frees it only after destroying them. */
    xdg_surface_add_listener(window->xdg_surface, &surface_listener, window);
    window->toplevel = xdg_surface_get_toplevel(window->xdg_surface);
    xdg_toplevel_add_listener(window->toplevel, &toplevel_listener, window);
    if (strcmp(app_id, "-") != 0) {
        unescape(app_id);
        xdg_toplevel_set_app_id(window->toplevel, app_id);
    }
    unescape(title);
    xdg_toplevel_set_title(window->toplevel, title);
    /* The first commit carries no buffer; the compositor answers with a
     * configure, and the buffer follows it (surface_configure). */
    wl_surface_commit(window->surface);
    window->next = client->windows;
    client->windows = window;
}

static void close_window(struct client* client, const char* name) {
    /* Walks the links rather than the windows, so that removing the first one needs no special
       case. */
    struct window** link = &client->windows;
    while (*link && strcmp((*link)->name, name) != 0)
        link = &(*link)->next;
    struct window* window = *link;
    if (!window) {
        reply("error no such window:", name);
        return;
    }
    *link = window->next;
    /* xdg-shell wants the role objects destroyed from the outside in: toplevel, then xdg_surface,
       then wl_surface. */
    xdg_toplevel_destroy(window->toplevel);
    xdg_surface_destroy(window->xdg_surface);
    wl_surface_destroy(window->surface);
    wl_buffer_destroy(window->buffer);
    /* Must come before the name is freed; it copies the name into the pending line. */
    reply_after_roundtrip(client, "closed", window->name);
    free(window->name);
    free(window);
}

/* Splits off the next space-separated word; NULL when there is none. */
static char* next_word(char** rest) {
    /* Writes a terminator over the space after the word and moves *rest past it: "open w1 - My
       title" gives "open" and leaves "w1 - My title". After the last word *rest points at the
       terminator, so the next call returns NULL. */
    char* start = *rest;
    while (*start == ' ')
        ++start;
    if (!*start)
        return NULL;
    char* end = start;
    while (*end && *end != ' ')
        ++end;
    if (*end)
        *end++ = '\0';
    *rest = end;
    return start;
}

/* Returns false on quit. */
static bool run_command(struct client* client, char* line) {
    char* rest = line;
    char* command = next_word(&rest);
    if (!command)
        return true;
    if (strcmp(command, "quit") == 0)
        return false;
    if (strcmp(command, "quiet") == 0) {
        quiet = true;
        return true;
    }
    if (strcmp(command, "sync") == 0) {
        reply_after_roundtrip(client, "synced", NULL);
        return true;
    }
    /* The remaining commands all need a name, so an unknown word standing alone gets this error
       rather than the one for unknown commands. */
    char* name = next_word(&rest);
    if (!name) {
        reply("error missing window name after", command);
        return true;
    }
    if (strcmp(command, "open") == 0) {
        char* app_id = next_word(&rest);
        if (!app_id) {
            reply("error missing app id for", name);
            return true;
        }
        /* What is left is the title, inner spaces included; it may be empty. */
        while (*rest == ' ')
            ++rest;
        open_window(client, name, app_id, rest);
    } else if (strcmp(command, "close") == 0) {
        close_window(client, name);
    } else if (strcmp(command, "title") == 0 || strcmp(command, "appid") == 0) {
        struct window* window = find_window(client, name);
        if (!window) {
            reply("error no such window:", name);
            return true;
        }
        while (*rest == ' ')
            ++rest;
        unescape(rest);
        /* Only "title" and "appid" get here, so the first letter tells them apart. A "-" is not
           special here as it is in open. */
        if (command[0] == 't')
            xdg_toplevel_set_title(window->toplevel, rest);
        else
            xdg_toplevel_set_app_id(window->toplevel, rest);
        wl_surface_commit(window->surface);
        reply_after_roundtrip(client, "done", window->name);
    } else {
        reply("error unknown command:", command);
    }
    return true;
}

/* Does not return. When libwayland has recorded no error, the message falls back on the text for
   EPIPE. */
static void lost_connection(struct client* client) {
    int error = wl_display_get_error(client->display);
    fprintf(stderr, "wayland_test_client: lost the compositor connection (%s)\n",
            strerror(error ? error : EPIPE));
    exit(1);
}

int main(int argc, char** argv) {
    /* With NULL, libwayland picks the display from the environment. */
    const char* display_name = argc > 1 ? argv[1] : NULL;
    struct client client = {0};
    the_client = &client;
    client.display = wl_display_connect(display_name);
    if (!client.display) {
        fprintf(stderr, "wayland_test_client: cannot connect to %s\n",
                display_name ? display_name : "$WAYLAND_DISPLAY");
        return 1;
    }
    client.registry = wl_display_get_registry(client.display);
    wl_registry_add_listener(client.registry, &registry_listener, &client);
    /* The globals are announced before the roundtrip's own answer, so one roundtrip is enough to
       fill in the client's fields. */
    if (wl_display_roundtrip(client.display) < 0)
        lost_connection(&client);
    if (!client.compositor || !client.shm || !client.wm_base) {
        fprintf(stderr, "wayland_test_client: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
        return 1;
    }

    /* Holds an unfinished command between reads; used is its length without the terminator. */
    char line[max_line];
    size_t used = 0;
    bool running = true;
    while (running) {
        /* Reading may only be prepared while the event queue is empty, so queued events are
           dispatched until it succeeds. Each success must then be matched by one
           wl_display_read_events or wl_display_cancel_read, which the paths below take care of. */
        while (wl_display_prepare_read(client.display) != 0)
            if (wl_display_dispatch_pending(client.display) < 0)
                lost_connection(&client);
        /* Requests made by the handlers and commands are only queued, so they go out before the
           wait. EAGAIN means the socket is full; the rest stays queued for a later pass. */
        if (wl_display_flush(client.display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(client.display);
            lost_connection(&client);
        }
        struct pollfd fds[2] = {
            {.fd = wl_display_get_fd(client.display), .events = POLLIN},
            {.fd = STDIN_FILENO, .events = POLLIN},
        };
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(client.display);
            if (errno == EINTR)
                continue;
            perror("wayland_test_client: poll");
            return 1;
        }
        /* Errors and hangups also go to the read, which then reports the failure. */
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (wl_display_read_events(client.display) < 0)
                lost_connection(&client);
        } else {
            wl_display_cancel_read(client.display);
        }
        if (wl_display_dispatch_pending(client.display) < 0)
            lost_connection(&client);

        /* A closed pipe can show up as POLLHUP alone; the read then returns 0 and the loop ends. */
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            ssize_t got = read(STDIN_FILENO, line + used, sizeof line - 1 - used);
            if (got <= 0) {
                running = false; /* stdin closed: the test is done with us */
                break;
            }
            used += (size_t)got;
            line[used] = '\0';
            char* start = line;
            /* One read can bring several commands; those after a quit are not run. */
            for (char* end; running && (end = strchr(start, '\n'));) {
                *end = '\0';
                running = run_command(&client, start);
                start = end + 1;
            }
            /* Moves the unfinished tail to the front, terminator included: after "sync\nclo" the
               buffer holds "clo" and used is 3. The two ranges can overlap, hence memmove. */
            used = strlen(start);
            memmove(line, start, used + 1);
            /* A full buffer without a line break would make the next read ask for 0 bytes, and its
               result of 0 would look like a closed stdin. */
            if (used == sizeof line - 1) {
                reply("error line too long", NULL);
                used = 0;
            }
        }
    }
    /* Sends requests still queued by the last commands, without waiting for their answers. */
    wl_display_flush(client.display);
    wl_display_disconnect(client.display);
    return 0;
}
