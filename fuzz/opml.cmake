ideora_fuzz(opml ideora_interchange)
