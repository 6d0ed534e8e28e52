// Asio and Beast are compiled once, here; every other file links against this.
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
