<!DOCTYPE html>
<html>
<head><meta charset="utf-8"><title>Send a message</title></head>
<body>
<h1>Send a message</h1>
<p>A message to a mobile phone.</p>
<p>A sample page of the development server.</p>
</body>
</html>
