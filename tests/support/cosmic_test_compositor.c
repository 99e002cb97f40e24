/* A Wayland server that lists toplevels the way cosmic-comp does, for tests:
 * ext_foreign_toplevel_list_v1 gives each client a handle per toplevel with
 * its title and app id, zcosmic_toplevel_info_v1 (version 2 and later) gives
 * a cosmic handle per ext handle on request, and a state change reaches a
 * client as the cosmic handle's `state`, then the ext handle's `done`, and
 * at the end of the batch zcosmic_toplevel_info_v1.done. With "wlr" offered,
 * it lists the same toplevels the way wlroots does, over
 * wlr-foreign-toplevel-management. There are no surfaces: the toplevels are
 * the test's script, read line by line on stdin:
 *
 *   open NAME APP_ID TITLE   a new toplevel, not activated ("-": no app id)
 *   focus NAME...            one batch: each in turn becomes the only activated one
 *   state NAME [FLAG...]     sets exactly these (activated minimized maximized)
 *   title NAME TEXT | appid NAME TEXT   a changed text, then the ext handle's done
 *   close NAME               the ext handles' closed, and the batch's done
 *   done                     zcosmic_toplevel_info_v1.done
 *   await NAME               answers once a client has asked for NAME's cosmic handle
 *   drop                     ends the connection of every client of the toplevels,
 *                            as a compositor drops one that falls behind
 *
 * Texts may hold \xNN escapes. Each line is answered with "ok" once its
 * events are sent ("error ..." otherwise); "ready" comes first. The cosmic
 * handles a client asks for get their first state on the next turn of the
 * loop, as after one of cosmic-comp's refreshes.
 *
 * Some lines are news rather than answers: "bound N" each time a client has
 * had every open toplevel with its state, as after its bind (N clients so
 * far), and "dropped N" before the answer to `drop` (N clients ended).
 *
 * With "manager" offered, a client's zcosmic_toplevel_manager_v1.activate of
 * an open toplevel makes it the only activated one, as `focus` does, and
 * prints "activated NAME" before those events go out; the manager lists the
 * capabilities given (cosmic-comp lists at least close and activate). A
 * wlr handle's activate does the same.
 *
 * usage: cosmic_test_compositor SOCKET [--offer ext,cosmic,wlr,manager,seat] [--info-version N]
 *                               [--capabilities close,activate]
 * The socket is made in XDG_RUNTIME_DIR; end of input ends the server. */
#define _POSIX_C_SOURCE 200809L
#include "cosmic_test_toplevels.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static struct wl_display* display;
static int awaited = -1; /* the toplevel whose cosmic handle a deferred answer waits for */

static void answer(const char* error) {
    if (error)
        printf("error %s\n", error);
    else
        printf("ok\n");
    fflush(stdout);
}

/* Answers a deferred `await` once its toplevel has a cosmic handle. */
static void asked(int toplevel) {
    if (awaited >= 0 && toplevel == awaited) {
        awaited = -1;
        answer(NULL);
    }
}

static void unescape(const char* in, char* out, size_t size) {
    size_t n = 0;
    for (; *in && n + 1 < size; ++n) {
        unsigned int byte;
        if (in[0] == '\\' && in[1] == 'x' && sscanf(in + 2, "%2x", &byte) == 1) {
            out[n] = (char)byte;
            in += 4;
        } else {
            out[n] = *in++;
        }
    }
    out[n] = '\0';
}

/* A client has had every toplevel, as after its bind. */
static void bound(void) {
    static int clients = 0;
    printf("bound %d\n", ++clients);
    fflush(stdout);
}

/* A client asked the manager to activate the toplevel. */
static void activate(int toplevel) {
    printf("activated %s\n", toplevels[toplevel].name);
    fflush(stdout);
    toplevels_focus(toplevel);
    toplevels_batch_done();
}

/* Runs one line; NULL when it worked, otherwise why not. An `await` that
 * cannot be answered yet sets `awaited` and is answered later. */
static const char* run(char* line) {
    char* words[8] = {0};
    int count = 0;
    for (char* word = strtok(line, " \n"); word && count < 8; word = strtok(NULL, " \n"))
        words[count++] = word;
    if (count == 0)
        return "empty line";
    const char* verb = words[0];
    if (strcmp(verb, "done") == 0) {
        toplevels_batch_done();
        return NULL;
    }
    if (strcmp(verb, "drop") == 0) {
        printf("dropped %d\n", toplevels_drop());
        return NULL;
    }
    if (count < 2)
        return "no toplevel named";
    if (strcmp(verb, "open") == 0) {
        if (count != 4 || toplevels_find(words[1]) >= 0)
            return "open NAME APP_ID TITLE, with a new NAME";
        char app_id[MAX_TEXT];
        char title[MAX_TEXT];
        unescape(strcmp(words[2], "-") == 0 ? "" : words[2], app_id, sizeof app_id);
        unescape(words[3], title, sizeof title);
        if (toplevels_open(words[1], app_id, title) < 0)
            return "too many toplevels";
        return NULL;
    }
    const int toplevel = toplevels_find(words[1]);
    if (toplevel < 0)
        return "no such toplevel";
    if (strcmp(verb, "await") == 0) {
        if (!toplevels_asked_for(toplevel))
            awaited = toplevel;
    } else if (strcmp(verb, "focus") == 0) {
        for (int i = 1; i < count; ++i) {
            const int next = toplevels_find(words[i]);
            if (next < 0)
                return "no such toplevel";
            toplevels_focus(next);
        }
        toplevels_batch_done();
    } else if (strcmp(verb, "state") == 0) {
        struct toplevel* t = &toplevels[toplevel];
        t->activated = t->minimized = t->maximized = 0;
        for (int i = 2; i < count; ++i) {
            if (strcmp(words[i], "activated") == 0)
                t->activated = 1;
            else if (strcmp(words[i], "minimized") == 0)
                t->minimized = 1;
            else if (strcmp(words[i], "maximized") == 0)
                t->maximized = 1;
            else
                return "unknown state";
        }
        toplevels_changed(toplevel);
    } else if ((strcmp(verb, "title") == 0 || strcmp(verb, "appid") == 0) && count == 3) {
        const int is_title = verb[0] == 't';
        unescape(words[2], is_title ? toplevels[toplevel].title : toplevels[toplevel].app_id, MAX_TEXT);
        toplevels_text_changed(toplevel, is_title);
    } else if (strcmp(verb, "close") == 0) {
        toplevels_close(toplevel);
        toplevels_batch_done();
    } else {
        return "unknown command";
    }
    return NULL;
}

static int read_script(int fd, uint32_t mask, void* data) {
    (void)mask;
    (void)data;
    static char buffer[4096];
    static size_t filled = 0;
    const ssize_t got = read(fd, buffer + filled, sizeof buffer - 1 - filled);
    if (got <= 0) {
        wl_display_terminate(display);
        return 0;
    }
    filled += (size_t)got;
    buffer[filled] = '\0';
    char* end;
    while ((end = strchr(buffer, '\n'))) {
        *end = '\0';
        const char* error = run(buffer);
        wl_display_flush_clients(display);
        if (error || awaited < 0)
            answer(error);
        filled -= (size_t)(end + 1 - buffer);
        memmove(buffer, end + 1, filled + 1);
    }
    if (filled == sizeof buffer - 1)
        filled = 0; /* a line too long for the buffer is dropped */
    return 0;
}

int main(int argc, char** argv) {
    const char* offer = "ext,cosmic";
    const char* capabilities = "close,activate";
    int info_version = 3;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--offer") == 0)
            offer = argv[i + 1];
        else if (strcmp(argv[i], "--info-version") == 0)
            info_version = atoi(argv[i + 1]);
        else if (strcmp(argv[i], "--capabilities") == 0)
            capabilities = argv[i + 1];
    }
    if (argc < 2 || info_version < 1 || info_version > 3) {
        fprintf(stderr, "usage: cosmic_test_compositor SOCKET [--offer ext,cosmic,wlr,manager,seat] "
                        "[--info-version 1-3] [--capabilities close,activate]\n");
        return 2;
    }
    display = wl_display_create();
    if (!display || wl_display_add_socket(display, argv[1]) != 0) {
        perror("cosmic_test_compositor");
        return 1;
    }
    toplevels_offer(display, offer, info_version, capabilities, asked, activate, bound);
    wl_event_loop_add_fd(wl_display_get_event_loop(display), STDIN_FILENO, WL_EVENT_READABLE, read_script,
                         NULL);
    printf("ready\n");
    fflush(stdout);
    wl_display_run(display);
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
    return 0;
}
