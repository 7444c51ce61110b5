// Placeholder until this allocator lands.
