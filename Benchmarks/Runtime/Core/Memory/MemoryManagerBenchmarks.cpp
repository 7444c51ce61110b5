// Placeholder until these benchmarks land.
