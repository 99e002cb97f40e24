/* A Wayland server that offers nothing but wl_shm: a stand-in for a
 * compositor without wlr-foreign-toplevel-management, so a test can see what
 * the binary does in such a session. Listens on the socket named by argv[1]
 * in XDG_RUNTIME_DIR, says "ready" on stdout, and runs until killed. */
#include <stdio.h>

#include <wayland-server.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: bare_compositor SOCKET_NAME\n");
        return 2;
    }
    struct wl_display* display = wl_display_create();
    if (!display || wl_display_add_socket(display, argv[1]) != 0 || wl_display_init_shm(display) != 0) {
        perror("bare_compositor");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    wl_display_run(display);
    wl_display_destroy(display);
    return 0;
}
