#pragma once

class wFile;

// The system's own text: an owned, zero-terminated byte buffer of exactly length + 1 bytes.
// Held and copied by value; every change allocates a new buffer. Byte-wise and case-sensitive;
// '\' and '/' both separate path components.
class String {
public:
    String();
    String(const char* text);
    String(const char* text, int length);
    explicit String(char c);
    String(const String& other);
    String(String&& other) noexcept;
    explicit String(int value);
    explicit String(float value);
    virtual ~String();

    virtual void serialize(wFile& file) const;
    virtual void import(wFile& file);

    const char* getText() const { return text; }
    int getLength() const { return length; }
    bool isEmpty() const { return length == 0; }
    char operator[](int index) const { return text[index]; }

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const char* other);
    String& operator=(char c);
    String& operator=(int value);

    String& operator+=(const String& other);
    String& operator+=(const char* other);
    String& operator+=(char c);
    void append(char c);

    String operator+(const String& other) const;
    String operator+(const char* other) const;
    String operator+(char c) const;
    String operator+(int value) const;
    String operator+(float value) const;

    int find(const String& what) const;
    int find(const char* what) const;
    // Inserts in front of the character at a 1-based position: 1 is the front, length + 1 the end.
    void insert(const String& what, int position);
    void insert(char c, int position);
    void erase(int start, int count);
    void replace(const String& what, const String& with);
    void replace(const char* what, const char* with);
    String toLower() const;

    float getFloat() const;
    int getInt() const;
    bool getBool() const;

    String getBaseName() const;
    String getExtension() const;
    String getPath() const;

    bool operator==(const String& other) const;
    bool operator!=(const String& other) const { return !(*this == other); }
    bool operator==(const char* other) const;
    bool operator!=(const char* other) const { return !(*this == other); }
    bool operator<(const String& other) const;

private:
    void adopt(char* buffer, int newLength);
    char* text;
    int length;
};
