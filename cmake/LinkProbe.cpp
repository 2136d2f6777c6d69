// A program that holds every object of one library and does nothing: its
// needed shared libraries are the library's own (cmake/LinkCheck.cmake).
int main()
{
    return 0;
}
