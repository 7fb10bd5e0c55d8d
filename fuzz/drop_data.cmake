ideora_fuzz(drop_data ideora_view)
