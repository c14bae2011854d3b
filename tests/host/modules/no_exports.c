/* A shared object that loads but is no module: it exports none of the entry points. */
int wf_not_a_module(void) { return 1; }
