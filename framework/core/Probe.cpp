int morvelCoreProbe() { return 1; }
