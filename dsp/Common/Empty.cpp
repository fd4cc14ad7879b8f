// Placeholder translation unit for an area whose sources have not been written yet.
