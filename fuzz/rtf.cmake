ideora_fuzz(rtf ideora_view)
