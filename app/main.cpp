// Tavrel program entry (being built: reads nothing yet).
int main() { return 0; }
