#pragma once

class Messenger;

// The app's end of the link to the host program: the messenger that native calls go through.
// Set once by the entry point; tests set a LocalMessenger that plays the host.
class HostLink {
public:
    static Messenger* messenger();
    static void setMessenger(Messenger* messenger);
};
