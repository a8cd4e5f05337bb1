// Returns a fixed value that a test in another source file links against.
int ParentFirstFileValue() {
  return 42;
}
