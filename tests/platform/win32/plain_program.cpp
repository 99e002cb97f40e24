// A program without a version resource, for the process reading tests: they
// start it suspended, so none of this runs.
int main() {
    return 0;
}
