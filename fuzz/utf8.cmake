ideora_fuzz(utf8 ideora_framework)
