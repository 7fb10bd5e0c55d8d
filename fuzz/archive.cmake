ideora_fuzz(archive ideora_framework)
