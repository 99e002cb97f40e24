/* Moves the focus on any compositor that offers wlr-foreign-toplevel-management,
 * through the protocol's own activate request, so a test needs no IPC of the
 * compositor's. Toplevels are picked by their exact title.
 *
 * Commands, one per line on stdin:
 *   activate TITLE...   one activate request per title, in order, all in one
 *                       flush: several make a steal inside one compositor turn
 *   wait-listed TITLE   answers once the compositor lists a toplevel so titled
 *   wait-active TITLE   answers once that toplevel is activated (as of a done)
 *   which-active        after a roundtrip, the titles of the activated toplevels
 * Answers, one per line on stdout:
 *   ready               the manager and a seat are bound; commands are read
 *   sent                the activate requests were processed (a roundtrip after them)
 *   listed TITLE / active TITLE
 *   now TITLE...        "now" alone when no toplevel is activated
 *   error TEXT          a bad command; it carries on
 * It exits 1 when the compositor lacks the protocol or the connection is lost,
 * and 0 at the end of its input; with --probe, right after "ready". */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <wayland-client.h>

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

/* A line may name thousands of toplevels: a flood in one flush. */
enum { max_line = 1 << 20, max_waiters = 64 };

/* Events fill the pending fields and handle_done copies them over, so readers of title and
   activated see only states the compositor has declared complete. described stays false until the
   first done, which hides a toplevel that is announced but not yet filled in. */
struct toplevel {
    struct zwlr_foreign_toplevel_handle_v1* handle;
    char* title;         /* as of the last done */
    char* pending_title; /* since the last done */
    bool activated, pending_activated, described;
    struct toplevel* next;
};

/* A wait command still to be answered. It owns a copy of the title, because the buffer the command
   came in is overwritten by later input; check_waiters frees the copy when it answers. */
struct waiter {
    bool active; /* wait-active, else wait-listed */
    char* title;
};

static struct wl_display* display;
static struct wl_seat* seat;
static struct zwlr_foreign_toplevel_manager_v1* manager;
static struct toplevel* toplevels;
/* Only the first waiter_count entries are live, in no lasting order, since a removal moves the
   last one into the gap. */
static struct waiter waiters[max_waiters];
static int waiter_count;

static void say(const char* verb, const char* text) {
    printf(text ? "%s %s\n" : "%s\n", verb, text);
    /* stdout to a pipe is fully buffered, so without the flush the reader would wait for an answer
       that never left this process. */
    fflush(stdout);
}

static void handle_title(void* data, struct zwlr_foreign_toplevel_handle_v1* handle, const char* title) {
    (void)handle;
    struct toplevel* toplevel = data;
    /* A second title before the done replaces the first; usually the pointer is null here and free
       does nothing. */
    free(toplevel->pending_title);
    toplevel->pending_title = strdup(title);
}

static void handle_app_id(void* data, struct zwlr_foreign_toplevel_handle_v1* handle, const char* app_id) {
    (void)data, (void)handle, (void)app_id;
}

static void handle_output(void* data, struct zwlr_foreign_toplevel_handle_v1* handle,
                          struct wl_output* output) {
    (void)data, (void)handle, (void)output;
}

static void handle_state(void* data, struct zwlr_foreign_toplevel_handle_v1* handle,
                         struct wl_array* states) {
    (void)handle;
    struct toplevel* toplevel = data;
    /* Each state event carries the full set of states, so the flag starts out false and an empty
       array means not activated. */
    toplevel->pending_activated = false;
    const uint32_t* state;
    wl_array_for_each(state, states) {
        if (*state == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
            toplevel->pending_activated = true;
    }
}

static void handle_done(void* data, struct zwlr_foreign_toplevel_handle_v1* handle) {
    (void)handle;
    struct toplevel* toplevel = data;
    /* A done without a new title keeps the old one. Otherwise the string changes owner, and
       clearing pending_title keeps the next handle_title from freeing it. pending_activated is
       left as it is, so a done without a state event repeats the last known state. */
    if (toplevel->pending_title) {
        free(toplevel->title);
        toplevel->title = toplevel->pending_title;
        toplevel->pending_title = NULL;
    }
    toplevel->activated = toplevel->pending_activated;
    toplevel->described = true;
}

static void handle_closed(void* data, struct zwlr_foreign_toplevel_handle_v1* handle) {
    struct toplevel* toplevel = data;
    /* Walking the links rather than the nodes lets the head be removed like any other entry. The
       loop has no end check: it relies on manager_toplevel having put every toplevel with this
       listener into the list. */
    struct toplevel** link = &toplevels;
    while (*link != toplevel)
        link = &(*link)->next;
    *link = toplevel->next;
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    free(toplevel->title);
    free(toplevel->pending_title);
    free(toplevel);
}

static void handle_parent(void* data, struct zwlr_foreign_toplevel_handle_v1* handle,
                          struct zwlr_foreign_toplevel_handle_v1* parent) {
    (void)data, (void)handle, (void)parent;
}

static const struct zwlr_foreign_toplevel_handle_v1_listener handle_listener = {
    .title = handle_title,
    .app_id = handle_app_id,
    .output_enter = handle_output,
    .output_leave = handle_output,
    .state = handle_state,
    .done = handle_done,
    .closed = handle_closed,
    .parent = handle_parent,
};

static void manager_toplevel(void* data, struct zwlr_foreign_toplevel_manager_v1* manager_,
                             struct zwlr_foreign_toplevel_handle_v1* handle) {
    (void)data, (void)manager_;
    struct toplevel* toplevel = calloc(1, sizeof *toplevel);
    if (!toplevel)
        abort();
    toplevel->handle = handle;
    /* Newest first, so find returns the latest of several toplevels with the same title. The
       listener has to be added in this callback, before the events that describe the handle are
       dispatched. */
    toplevel->next = toplevels;
    toplevels = toplevel;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handle_listener, toplevel);
}

static void manager_finished(void* data, struct zwlr_foreign_toplevel_manager_v1* manager_) {
    (void)data, (void)manager_;
    fprintf(stderr, "toplevel_focus: the compositor finished the toplevel manager\n");
    exit(1);
}

static const struct zwlr_foreign_toplevel_manager_v1_listener manager_listener = {
    .toplevel = manager_toplevel,
    .finished = manager_finished,
};

static void registry_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                            uint32_t version) {
    (void)data;
    if (strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 && !manager) {
        /* Binding above the offered version is a protocol error, so an offer of 2 binds 2, while
           an offer of 4 is held to 3. */
        manager = wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                                   version < 3 ? version : 3);
        zwlr_foreign_toplevel_manager_v1_add_listener(manager, &manager_listener, NULL);
    } else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    }
}

static void registry_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {
    .global = registry_global,
    .global_remove = registry_global_remove,
};

static struct toplevel* find(const char* title) {
    for (struct toplevel* toplevel = toplevels; toplevel; toplevel = toplevel->next)
        if (toplevel->described && toplevel->title && strcmp(toplevel->title, title) == 0)
            return toplevel;
    return NULL;
}

/* Answers every waiter whose condition holds now. */
static void check_waiters(void) {
    /* The index stays put after an answer, because the last waiter has just moved into that slot
       and needs its own check. With three waiters and the first answered, waiters[2] moves to slot
       0, the count drops to 2 and slot 0 is tested again. */
    for (int i = 0; i < waiter_count;) {
        const struct toplevel* toplevel = find(waiters[i].title);
        if (toplevel && (!waiters[i].active || toplevel->activated)) {
            say(waiters[i].active ? "active" : "listed", waiters[i].title);
            free(waiters[i].title);
            waiters[i] = waiters[--waiter_count];
        } else {
            ++i;
        }
    }
}

static void lost(void) {
    const int error = wl_display_get_error(display);
    fprintf(stderr, "toplevel_focus: lost the compositor connection (%s)\n", strerror(error ? error : EPIPE));
    exit(1);
}

/* Resolves every title before sending anything, so one unknown title gives an error and no request
   at all. Titles are split at spaces here, whereas the wait commands take the rest of the line as
   one title. */
static void activate(char* titles) {
    size_t count = 0, capacity = 16;
    struct zwlr_foreign_toplevel_handle_v1** handles = malloc(capacity * sizeof *handles);
    if (!handles)
        abort();
    for (char* title = strtok(titles, " "); title; title = strtok(NULL, " ")) {
        const struct toplevel* toplevel = find(title);
        if (!toplevel) {
            say("error cannot activate", title);
            free(handles);
            return;
        }
        if (count == capacity && !(handles = realloc(handles, (capacity *= 2) * sizeof *handles)))
            abort();
        handles[count++] = toplevel->handle;
    }
    /* No events are dispatched between the lookups and this loop, so handle_closed cannot have
       destroyed a collected handle. */
    for (size_t i = 0; i < count; ++i)
        zwlr_foreign_toplevel_handle_v1_activate(handles[i], seat);
    free(handles);
    /* The roundtrip also dispatches events that arrive meanwhile, so waiters may have come true.
       They are checked only after "sent", which therefore precedes any "active" these requests
       bring about. */
    if (wl_display_roundtrip(display) < 0)
        lost();
    say("sent", NULL);
    check_waiters();
}

static void which_active(void) {
    if (wl_display_roundtrip(display) < 0)
        lost();
    printf("now");
    for (const struct toplevel* toplevel = toplevels; toplevel; toplevel = toplevel->next)
        if (toplevel->described && toplevel->activated)
            printf(" %s", toplevel->title ? toplevel->title : "");
    printf("\n");
    fflush(stdout);
    check_waiters();
}

static void run_command(char* line) {
    /* Cuts at the first space only. Without one, rest stays null, and a command that needs a title
       ends up as a bad command. */
    char* rest = strchr(line, ' ');
    if (rest)
        *rest++ = '\0';
    if (strcmp(line, "which-active") == 0) {
        which_active();
    } else if (strcmp(line, "activate") == 0 && rest) {
        activate(rest);
    } else if ((strcmp(line, "wait-listed") == 0 || strcmp(line, "wait-active") == 0) && rest &&
               waiter_count < max_waiters) {
        /* Character 5 tells the two apart: 'a' in "wait-active", 'l' in "wait-listed". The check
           follows at once because the condition may hold already, with no further event to trigger
           it. */
        waiters[waiter_count++] = (struct waiter){line[5] == 'a', strdup(rest)};
        check_waiters();
    } else {
        say("error bad command:", line);
    }
}

int main(int argc, char** argv) {
    display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "toplevel_focus: cannot connect to the compositor\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, NULL);
    /* The first roundtrip delivers the globals and binds them; the second delivers what the
       manager sends on being bound, so toplevels already open are known before "ready". */
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0)
        lost();
    if (!manager || !seat) {
        fprintf(stderr, "toplevel_focus: the compositor offers no %s\n",
                manager ? "seat" : zwlr_foreign_toplevel_manager_v1_interface.name);
        return 1;
    }
    say("ready", NULL);
    if (argc > 1 && strcmp(argv[1], "--probe") == 0)
        return 0;

    /* Static because a megabyte is too much to put on the stack. */
    static char line[max_line];
    size_t used = 0;
    for (;;) {
        /* prepare_read refuses while events are queued. They are dispatched first, or poll could
           sleep while events already read wait unhandled. Once it succeeds, it must be matched by
           read_events or cancel_read on each path. */
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0)
                lost();
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            lost();
        }
        struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(display);
            if (errno == EINTR)
                continue;
            return 1;
        }
        /* Any revents bit counts, so a hangup also reaches read_events, whose failure ends in
           lost(). */
        if (fds[0].revents) {
            if (wl_display_read_events(display) < 0)
                lost();
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0)
            lost();
        /* Compositor events are handled before input, so commands act on the newest known state. */
        check_waiters();
        if (!fds[1].revents)
            continue;
        const ssize_t got = read(STDIN_FILENO, line + used, sizeof line - 1 - used);
        if (got <= 0)
            break;
        used += (size_t)got;
        line[used] = '\0';
        char* start = line;
        for (char* end; (end = strchr(start, '\n'));) {
            *end = '\0';
            run_command(start);
            start = end + 1;
        }
        /* Keeps an unfinished line, with its terminator, for the next read to extend. After
           "which-active\nwait-li" the first command has run, "wait-li" sits at the front and used
           is 7. */
        used = strlen(start);
        memmove(line, start, used + 1);
        /* A full buffer without a newline is discarded; otherwise the next read would ask for 0
           bytes, get 0 and look like the end of input. */
        if (used == sizeof line - 1)
            used = 0;
    }
    wl_display_disconnect(display);
    return 0;
}
