#pragma once

#include <QByteArray>
#include <QString>
#include <variant>
#include <vector>

namespace zuvo {

// A picked file travelling as one part of a multipart request.
struct UploadFile {
    QString name;
    QByteArray bytes;
    QString mediaType;
};

// A multipart form: text fields and file parts, sent in the order they were added.
class MultipartForm {
  public:
    struct Field {
        QString name;
        QString value;
    };
    struct File {
        QString field;
        UploadFile file;
    };
    using Entry = std::variant<Field, File>;

    MultipartForm& addField(QString name, QString value) {
        entries_.emplace_back(Field{std::move(name), std::move(value)});
        return *this;
    }
    MultipartForm& addFile(QString field, UploadFile file) {
        entries_.emplace_back(File{std::move(field), std::move(file)});
        return *this;
    }
    const std::vector<Entry>& entries() const { return entries_; }

  private:
    std::vector<Entry> entries_;
};

}  // namespace zuvo
