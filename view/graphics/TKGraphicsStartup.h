#pragma once
// Graphics start-up and shut-down, called once by the application around its life.

// Builds the pattern table and registers the image service, the picture codec and the
// picture-file loader with the framework; nothing can store, load or paint a picture before.
void GraphicsStartup();
// Unregisters what GraphicsStartup registered.
void GraphicsShutdown();
