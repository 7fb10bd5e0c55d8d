ideora_fuzz(grid_set ideora_outline)
