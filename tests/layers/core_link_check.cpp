// Linked with every object of engine_core and nothing above it: the link itself is the check.
int main() { return 0; }
