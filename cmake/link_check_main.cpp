// The entry point of the folder link checks: they are linked to prove that a folder's objects
// need nothing from the folders above it, and are never run.
int main() {
    return 0;
}
