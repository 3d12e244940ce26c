// The program of a layer's link check (CMakeLists.txt, tavir_layer): it does nothing; linking it
// with every object of the layer's library shows that the layer needs nothing but what it is
// linked with.
int main() { return 0; }
