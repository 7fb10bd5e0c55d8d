ideora_fuzz(base64 ideora_framework)
