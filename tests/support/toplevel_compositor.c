/* A Wayland server of the tests' own that offers nothing but
 * wlr-foreign-toplevel-management, over toplevels it makes up, and can drop
 * its clients the way a compositor drops one that falls behind: a test of
 * what a client does when the compositor ends its connection and lives on.
 * No real compositor lets a test end one chosen client that has no window.
 *
 * Listens on the socket named by argv[1] in XDG_RUNTIME_DIR. Commands, one
 * per line on stdin:
 *   add NAME APP_ID    a toplevel titled NAME, not activated
 *   activate NAME      NAME activated, every other one not
 *   drop               ends the connection of every client that bound the manager
 * Answers on stdout: "ready" once listening, "bound N" each time a client
 * binds the manager (N in all so far), "dropped N", "error TEXT". */
#define _GNU_SOURCE
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <wayland-server.h>

#include "wlr-foreign-toplevel-management-unstable-v1-server-protocol.h"

enum { max_toplevels = 32, max_line = 1024 };

struct toplevel {
    char* name;
    char* app_id;
    bool activated;
    struct wl_list handles; /* wl_resource links, one per bound manager */
};

static struct wl_display* display;
static struct toplevel toplevels[max_toplevels];
static int toplevel_count;
static struct wl_list managers; /* wl_resource links */
static int bound_count;

static void say(const char* verb, const char* text) {
    printf(text ? "%s %s\n" : "%s\n", verb, text);
    fflush(stdout);
}

static void send_state(struct wl_resource* handle, const struct toplevel* toplevel) {
    struct wl_array states;
    wl_array_init(&states);
    if (toplevel->activated) {
        uint32_t* state = wl_array_add(&states, sizeof *state);
        if (state)
            *state = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    }
    zwlr_foreign_toplevel_handle_v1_send_state(handle, &states);
    wl_array_release(&states);
}

static void handle_destroy_request(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}

static void handle_ignored(struct wl_client* client, struct wl_resource* resource) {
    (void)client, (void)resource;
}

static void handle_ignored_seat(struct wl_client* client, struct wl_resource* resource,
                                struct wl_resource* seat) {
    (void)client, (void)resource, (void)seat;
}

static void handle_ignored_output(struct wl_client* client, struct wl_resource* resource,
                                  struct wl_resource* output) {
    (void)client, (void)resource, (void)output;
}

static void handle_ignored_rectangle(struct wl_client* client, struct wl_resource* resource,
                                     struct wl_resource* surface, int32_t x, int32_t y, int32_t width,
                                     int32_t height) {
    (void)client, (void)resource, (void)surface, (void)x, (void)y, (void)width, (void)height;
}

static const struct zwlr_foreign_toplevel_handle_v1_interface handle_implementation = {
    .set_maximized = handle_ignored,
    .unset_maximized = handle_ignored,
    .set_minimized = handle_ignored,
    .unset_minimized = handle_ignored,
    .activate = handle_ignored_seat,
    .close = handle_ignored,
    .set_rectangle = handle_ignored_rectangle,
    .destroy = handle_destroy_request,
    .set_fullscreen = handle_ignored_output,
    .unset_fullscreen = handle_ignored,
};

static void unlink_resource(struct wl_resource* resource) {
    wl_list_remove(wl_resource_get_link(resource));
}

/* Tells one manager about one toplevel, whole. */
static void announce(struct wl_resource* manager, struct toplevel* toplevel) {
    struct wl_resource* handle =
        wl_resource_create(wl_resource_get_client(manager), &zwlr_foreign_toplevel_handle_v1_interface,
                           wl_resource_get_version(manager), 0);
    if (!handle) {
        wl_client_post_no_memory(wl_resource_get_client(manager));
        return;
    }
    wl_resource_set_implementation(handle, &handle_implementation, toplevel, unlink_resource);
    wl_list_insert(toplevel->handles.prev, wl_resource_get_link(handle));
    zwlr_foreign_toplevel_manager_v1_send_toplevel(manager, handle);
    zwlr_foreign_toplevel_handle_v1_send_title(handle, toplevel->name);
    zwlr_foreign_toplevel_handle_v1_send_app_id(handle, toplevel->app_id);
    send_state(handle, toplevel);
    zwlr_foreign_toplevel_handle_v1_send_done(handle);
}

static void manager_stop(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    zwlr_foreign_toplevel_manager_v1_send_finished(resource);
}

static const struct zwlr_foreign_toplevel_manager_v1_interface manager_implementation = {.stop =
                                                                                             manager_stop};

static void bind_manager(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource* manager =
        wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface, (int)version, id);
    if (!manager) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(manager, &manager_implementation, NULL, unlink_resource);
    wl_list_insert(&managers, wl_resource_get_link(manager));
    for (int i = 0; i < toplevel_count; ++i)
        announce(manager, &toplevels[i]);
    char count[16];
    snprintf(count, sizeof count, "%d", ++bound_count);
    say("bound", count);
}

static struct toplevel* find(const char* name) {
    for (int i = 0; i < toplevel_count; ++i)
        if (strcmp(toplevels[i].name, name) == 0)
            return &toplevels[i];
    return NULL;
}

static void activate(struct toplevel* chosen) {
    /* The one losing it first, as wlroots sends it. */
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < toplevel_count; ++i) {
            struct toplevel* toplevel = &toplevels[i];
            const bool activated = toplevel == chosen;
            if (toplevel->activated == activated || activated != (pass == 1))
                continue;
            toplevel->activated = activated;
            struct wl_resource* handle;
            wl_resource_for_each(handle, &toplevel->handles) {
                send_state(handle, toplevel);
                zwlr_foreign_toplevel_handle_v1_send_done(handle);
            }
        }
}

static void drop_clients(void) {
    int dropped = 0;
    while (!wl_list_empty(&managers)) {
        struct wl_resource* manager = wl_resource_from_link(managers.next);
        /* Takes every resource of the client with it, this manager too. */
        wl_client_destroy(wl_resource_get_client(manager));
        ++dropped;
    }
    char count[16];
    snprintf(count, sizeof count, "%d", dropped);
    say("dropped", count);
}

static void run_command(char* line) {
    char* words[3] = {NULL, NULL, NULL};
    int count = 0;
    for (char* word = strtok(line, " "); word && count < 3; word = strtok(NULL, " "))
        words[count++] = word;
    if (count == 3 && strcmp(words[0], "add") == 0 && toplevel_count < max_toplevels && !find(words[1])) {
        struct toplevel* toplevel = &toplevels[toplevel_count++];
        toplevel->name = strdup(words[1]);
        toplevel->app_id = strdup(words[2]);
        wl_list_init(&toplevel->handles);
        struct wl_resource* manager;
        wl_resource_for_each(manager, &managers) announce(manager, toplevel);
    } else if (count == 2 && strcmp(words[0], "activate") == 0 && find(words[1])) {
        activate(find(words[1]));
    } else if (count == 1 && strcmp(words[0], "drop") == 0) {
        drop_clients();
    } else {
        say("error bad command:", words[0] ? words[0] : "");
    }
    wl_display_flush_clients(display);
}

static int read_commands(int fd, uint32_t mask, void* data) {
    (void)mask, (void)data;
    static char line[max_line];
    static size_t used;
    const ssize_t got = read(fd, line + used, sizeof line - 1 - used);
    if (got <= 0) {
        wl_display_terminate(display); /* the test is done with us */
        return 0;
    }
    used += (size_t)got;
    line[used] = '\0';
    char* start = line;
    for (char* end; (end = strchr(start, '\n'));) {
        *end = '\0';
        run_command(start);
        start = end + 1;
    }
    used = strlen(start);
    memmove(line, start, used + 1);
    if (used == sizeof line - 1)
        used = 0;
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: toplevel_compositor SOCKET_NAME\n");
        return 2;
    }
    wl_list_init(&managers);
    display = wl_display_create();
    if (!display || wl_display_add_socket(display, argv[1]) != 0 ||
        !wl_global_create(display, &zwlr_foreign_toplevel_manager_v1_interface, 3, NULL, bind_manager) ||
        !wl_event_loop_add_fd(wl_display_get_event_loop(display), STDIN_FILENO, WL_EVENT_READABLE,
                              read_commands, NULL)) {
        perror("toplevel_compositor");
        return 1;
    }
    say("ready", NULL);
    wl_display_run(display);
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
    return 0;
}
